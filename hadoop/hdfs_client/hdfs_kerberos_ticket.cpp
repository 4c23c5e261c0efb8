/*
 * Gets a fresh Kerberos ticket for the cluster's HDFS principal. It sets the Kerberos options for
 * the RPC service, takes the Kerberos environment lock, and runs the GSS exchange that fills the
 * credential cache libhdfs reads.
 */
#include "hadoop/hdfs_client/hdfs_kerberos_ticket.h"

#include <mutex>

#include "hadoop/common/cluster_info.h"
#include "hadoop/common/krb5_options.h"
#include "host/krb5/krb5_env.h"
#include "host/krb5/krb5_gss_initiator.h"

bool acquire_hdfs_kerberos_ticket(const Cluster_Info& cluster, std::string& principal,
                                  std::string& ccache)
{
  KRB5_GSS_Initiator::KRB5_Options options;
  if (!set_kerberos_options(cluster.uuid, cluster.namenode_uuid, cluster.act_hdfs_host, cluster.extended_attrs,
                            HDFS_KRB_SRV_HDFS, options))
    return false;

  // The exchange reads the process's KRB5_CONFIG (the servant environment's
  // krb5.conf): nobody may repoint it meanwhile.
  std::lock_guard<std::recursive_mutex> lock(krb5_env_mutex());
  KRB5_GSS_Initiator initiator(options);
  if (options.name_type != KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE && !initiator.acquire_cred())
    return false;
  if (initiator.init_sec_context(1) == -1)
    return false;
  // The outputs are set only after every step has succeeded, so a failure leaves the caller's
  // strings untouched.
  principal = options.name;
  ccache = options.ccache;
  return true;
}
