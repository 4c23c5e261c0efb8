#ifndef HADOOP_COMMON_HIVE_REPL_PARAMS_H
#define HADOOP_COMMON_HIVE_REPL_PARAMS_H

// The replication dump and load requests and their answers: a dump of a
// list of databases ("hadoop.hive.repl.backup", answered by one
// Repl_Dump_Result per database) and the load of one dump directory into
// one database (inside a Hive restore, answered in the Repl_Load_Result
// form). Same conventions as base_param.h.

#include <string>
#include <vector>

#include "hadoop/common/hive/base_param.h"

namespace hive {

class Repl_Dump_Param : public Base_Param {
public:
  std::vector<std::string> databases;   // required, an array
  std::string replication_policy;       // required; empty leaves the databases' settings alone
  std::string job_def_id;               // required

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// One database's dump. A database the servant could not dump carries
// `success` false and, when it was left out before REPL DUMP ran, the
// `reason` ("reason" is written only when set; readers that do not use it
// ignore it).
struct Repl_Dump_Result {
  std::string name;                     // required
  bool success = false;                 // required
  std::string dump_dir_path;
  std::string last_repl_id;
  std::string origin_location_path;     // the path part of the database's location
  std::vector<std::string> tables;      // optional, an array
  bool database_backup = false;         // required; set by the job side
  std::string reason;                   // optional

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
  // Empties every field but `database_backup`.
  void reset();
};

class Repl_Load_Param : public Base_Param {
public:
  // The request's own "type" ("load"), beside the base's.
  std::string type;
  std::string dir_path;
  std::string target_db_name;
  std::string job_def_id;
  bool post_rebuild_partitions = true;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// Also reads the dump of a Repl_Dump_Result (only "success" and "tables").
struct Repl_Load_Result {
  bool success = false;
  std::vector<std::string> tables;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hive

#endif
