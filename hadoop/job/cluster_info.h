#ifndef HADOOP_JOB_CLUSTER_INFO_H
#define HADOOP_JOB_CLUSTER_INFO_H

// The cluster record of a job's host, as the backup server keeps it, with
// its active NameNode found: the "cluster_info" of the job's servant
// requests and the source of their servant environment.

#include "host/json/value.h"

// GET "/v5/r/hadoop/cluster?uuid=UUID" (no header of its own); the one row
// of the reply is copied into `cluster` and its member "active_namenode" set
// to the NameNode that answers active. False (logged) when the request
// fails, the reply does not hold exactly one object row, or no NameNode is
// active; `cluster` may then hold the row with an empty or partial
// "active_namenode".
bool get_cluster_info(const char* uuid, json_spirit::Object& cluster);

#endif
