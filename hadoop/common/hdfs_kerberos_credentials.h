#ifndef HADOOP_COMMON_HDFS_KERBEROS_CREDENTIALS_H
#define HADOOP_COMMON_HDFS_KERBEROS_CREDENTIALS_H

// Fresh Kerberos credentials for the HDFS RPC connection (libhdfs) of a
// "kerberos" cluster.

#include <string>

struct Cluster_Info;

// Builds the options of the RPC service (set_kerberos_options with the
// cluster's uuid, namenode_uuid, act_hdfs_host and extended_attrs), gets new
// tickets from the keytab into the cluster's "hdfs.ccache" and prepares the
// credential. On success `principal` is the principal to connect as and
// `ccache` the credential cache libhdfs reads; false (logged by the steps)
// leaves both as they were. The exchange runs under the Kerberos
// environment lock with the process's KRB5_CONFIG as it is.
bool renew_hdfs_kerberos_credentials(const Cluster_Info& cluster, std::string& principal, std::string& ccache);

#endif
