#ifndef HADOOP_HDFS_CLIENT_HDFS_KERBEROS_TICKET_H
#define HADOOP_HDFS_CLIENT_HDFS_KERBEROS_TICKET_H

// The Kerberos credentials with which libhdfs connects to the NameNodes of
// a "kerberos" cluster: the principal to connect as and the credential cache
// that holds its ticket, fresh from the cluster's keytab.

#include <string>

struct Cluster_Info;

// Gets a fresh ticket for the cluster's HDFS principal: the Kerberos options
// of the RPC service (set_kerberos_options with the cluster's uuid,
// namenode_uuid, act_hdfs_host and extended_attrs), new tickets from the
// keytab into the cluster's "hdfs.ccache", the credential prepared. On
// success sets `principal` (the principal to connect as) and `ccache` (the
// cache libhdfs reads); false (logged by the steps) leaves both as they
// were. The exchange runs under the Kerberos environment lock with the
// process's KRB5_CONFIG as it is.
bool acquire_hdfs_kerberos_ticket(const Cluster_Info& cluster, std::string& principal,
                                  std::string& ccache);

#endif
