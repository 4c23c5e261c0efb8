#ifndef HADOOP_JOB_HIVE_HIVE_SERVANT_HELPERS_H
#define HADOOP_JOB_HIVE_HIVE_SERVANT_HELPERS_H

// One Hive request to the "hadoop" servant each, reduced to what the Hive
// restore needs. The log callback goes on to the servant call, so that the
// servant's lines reach the job's log. No retries; every failure is logged
// and false.

#include <set>
#include <string>

#include "host/json/value.h"
#include "host/servant/log_msg_callback.h"

namespace hive {
namespace servant {

// "hadoop.hive.list" with `params` (a List_Param asking for databases):
// `databases` emptied, then filled with the listed names ("default" is
// never listed). False when the call fails or the reply is not an object
// holding "databases" with a "name" in every object element (the names
// before the bad element stay).
bool get_databases(const json_spirit::Object& params, ACE_Log_Msg_Callback_var log_callback,
                   std::set<std::string>& databases);

// The reading half of get_databases: `reply` is what the servant answered.
bool read_database_names(const json_spirit::Value& reply, std::set<std::string>& databases);

// "hadoop.hive.list" with `params` (a List_Param naming a database):
// `tables` emptied, then filled with its tables. False as get_databases.
bool get_tables(const json_spirit::Object& params, ACE_Log_Msg_Callback_var log_callback,
                std::set<std::string>& tables);

// "hadoop.hive.drop" with `params` (a Drop_Param): the reply's "success".
bool drop_database(const json_spirit::Object& params, ACE_Log_Msg_Callback_var log_callback);

// "hadoop.fs" "ls" of `path` with the cluster record and servant
// environment: the names of its entries into `names` (emptied first).
// False (logged) when the listing fails.
bool hdfs_dir_names(const json_spirit::Object& cluster, const json_spirit::Object& env, const std::string& path,
                    ACE_Log_Msg_Callback_var log_callback, std::set<std::string>& names);

// Whether the directory holds an entry called `name`. False also when the
// listing fails.
bool hdfs_dir_has(const json_spirit::Object& cluster, const json_spirit::Object& env, const std::string& path,
                  const std::string& name, ACE_Log_Msg_Callback_var log_callback);

}  // namespace servant
}  // namespace hive

#endif
