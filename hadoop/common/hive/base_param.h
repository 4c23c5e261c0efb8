#ifndef HADOOP_COMMON_HIVE_BASE_PARAM_H
#define HADOOP_COMMON_HIVE_BASE_PARAM_H

// The header every Hive request to the "hadoop" servant carries (which Hive
// service, the servant environment, the logging switch, the request kind,
// the client kind), the small requests built on it, and their answers.
// Plain value types: `load` from a JSON value (logs one line and returns
// false on failure, never throws; fields read before a failing key keep
// their new values), `dump` to a JSON object. The JSON key of every field
// is the field's name.

#include <string>
#include <vector>

#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/common/hive/hive_info.h"
#include "host/json/value.h"

namespace hive {

class Base_Param {
public:
  virtual ~Base_Param() = default;

  Hive_Info info;                        // "info", required
  hadoop::Servant_ENV env;               // "env", required
  bool logging = true;                   // "logging", required; the beeline client's flag bit 0
  std::string type;                      // "type", optional: "dump", "load" or "desc"
  std::string client_type = "beeline";   // "client_type", optional: "beeline" or "webhcat"

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// "hadoop.hive.list": an empty `database` asks for the databases, a name
// for that database's tables.
class List_Param : public Base_Param {
public:
  std::string database;  // optional

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// "hadoop.hive.drop": the database to drop, and the job whose activity
// record tells of a cancellation.
class Drop_Param : public Base_Param {
public:
  std::string name;
  std::string job_def_id;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// The database whose location is asked for.
class Desc_Param : public Base_Param {
public:
  std::string name;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// "hadoop.hive.msck.repair": the databases whose tables get their
// partitions repaired.
class MSCK_Repair_Param : public Base_Param {
public:
  std::vector<std::string> dbs;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// Answers: every key optional on load, always written.
struct Drop_Result {
  std::string name;
  bool success = false;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

struct Desc_Result {
  std::string location;  // as Hive reports it

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

struct MSCK_Repair_Result {
  bool success = false;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hive

#endif
