#ifndef HADOOP_SERVANT_UTILS_H
#define HADOOP_SERVANT_UTILS_H

// Small services of the servant handlers.

#include <string>

#include "hadoop/hdfs_client/hdfs_client.h"

struct Job_Activity;

// JAVA_HOME, or JRE_HOME when JAVA_HOME is unset or empty; may be empty.
std::string get_hadoop_java_home();

// Options of the HDFS connections a job's channels make: the cluster's
// retry budget and HDFS-side rate limits, and cancellation through the
// job's activity record (none without a record, as in a connection test).
HDFS_Client::Options job_hdfs_client_options(const Cluster_Info& info, const Job_Activity* act);

#endif
