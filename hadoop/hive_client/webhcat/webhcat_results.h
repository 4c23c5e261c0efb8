#ifndef HADOOP_HIVE_CLIENT_WEBHCAT_WEBHCAT_RESULTS_H
#define HADOOP_HIVE_CLIENT_WEBHCAT_WEBHCAT_RESULTS_H

// WebHCat's answers as records. `load` logs and returns false for a value
// that is not an object or lacks a required key; lists take only the string
// elements of their array, in order.

#include <string>
#include <vector>

#include "host/json/value.h"

namespace hive {
namespace webhcat {

// GET version.
struct Version_Result {
  std::vector<std::string> support_versions;  // "supportedVersions"
  std::string current_version;                // "version"

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// GET ddl/database.
struct Databases_Result {
  std::vector<std::string> databases;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// GET ddl/database/:db/table.
struct Tables_Result {
  std::vector<std::string> tables;
  std::string database;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

// GET ddl/database/:db; "owner" and "ownerType" are optional.
struct Describe_Database_Result {
  std::string database;
  std::string location;
  std::string owner;
  std::string owner_type;  // "ownerType"

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace webhcat
}  // namespace hive

#endif
