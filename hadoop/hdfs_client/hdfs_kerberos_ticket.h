#ifndef HADOOP_HDFS_CLIENT_HDFS_KERBEROS_TICKET_H
#define HADOOP_HDFS_CLIENT_HDFS_KERBEROS_TICKET_H

// The Kerberos credentials with which libhdfs connects to the NameNodes of
// a "kerberos" cluster: the principal to connect as and the credential cache
// that holds its ticket, fresh from the cluster's keytab.

#include <string>

struct Cluster_Info;

// Gets a fresh ticket for the cluster's HDFS principal (the Kerberos options
// of the RPC service built from the cluster's uuid, active NameNode and
// extended attributes; credentials acquired, and a context started with
// renewal). On success sets `principal` and `ccache`; false otherwise.
bool acquire_hdfs_kerberos_ticket(const Cluster_Info& cluster, std::string& principal,
                                  std::string& ccache);

#endif
