#include "hadoop/hdfs_client/hdfs_kerberos_ticket.h"

#include <cerrno>

#include "hadoop/servant/cluster_info.h"

// The module's Kerberos options for a cluster (keytab download, krb5.conf,
// principal and cache paths) are not part of this build yet, so no ticket
// can be had: the caller reports the failure, and a "kerberos" cluster
// cannot be connected to until they are.
bool acquire_hdfs_kerberos_ticket(const Cluster_Info& cluster, std::string& principal,
                                  std::string& ccache)
{
  (void)cluster;
  (void)principal;
  (void)ccache;
  errno = ENOTSUP;
  return false;
}
