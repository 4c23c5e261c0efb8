/*
 * Helpers that find the servant's Java home and build HDFS client options from a cluster record.
 */
#include "hadoop/servant/utils.h"

#include "hadoop/common/utils.h"
#include "host/util/env.h"

std::string get_hadoop_java_home()
{
  std::string home = get_env_r("JAVA_HOME");
  if (home.empty())
    home = get_env_r("JRE_HOME");
  return home;
}

HDFS_Client::Options job_hdfs_client_options(const Cluster_Info& info, const Job_Activity* act)
{
  HDFS_Client::Options opts;
  opts.max_seconds_retry = info.max_seconds_retry;
  opts.rate_control_entries = info.rate_limits.select(true);
  if (act != nullptr)
    opts.is_canceled = [act]() { return is_job_canceled(act); };
  return opts;
}
