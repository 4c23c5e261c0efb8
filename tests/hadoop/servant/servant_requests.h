#ifndef TESTS_HADOOP_SERVANT_SERVANT_REQUESTS_H
#define TESTS_HADOOP_SERVANT_SERVANT_REQUESTS_H

// The params of "hadoop.backup" and "hadoop.restore" as the job side sends
// them, for the in-process and the end-to-end suites; a test changes the
// keys its case is about.

#include <cstdint>
#include <string>
#include <vector>

#include "host/json/value.h"

namespace servant_test {

// Where a backup set lives: its pool, the uri prefix of its directory in the
// pool, and the base of its file names.
struct Set_Place {
  std::string pool_uuid = "pool-1";
  std::string uri_prefix = "host-1/res-1/act-1";
  std::string minor_resource_id = "res-1";
};

// A full backup of `entries` of `cluster` (the cluster record), the first of
// its definition.
json_spirit::Object backup_request(const json_spirit::Object& cluster, const std::string& definition,
                                   const Set_Place& place, bool snapshot, std::uint64_t channels,
                                   const std::vector<std::string>& entries = {"/data"});

// A restore of the set with sequence number `seq` into `target`, with no
// path conversion, the overwrite policy and two replicas.
json_spirit::Object restore_request(const json_spirit::Object& cluster, const std::string& definition,
                                    const Set_Place& place, std::int64_t seq, const std::string& target);

// A "path_converter_params" of a restore into `target`, and where it puts
// the file <dir>/a/b/two of a set (`present`) and where that file's
// directory must not appear (`absent`).
struct Conversion_Case {
  std::string target;
  json_spirit::Object conversion;
  std::string present;
  std::string absent;
};

// Stripping every component up to <dir>/a, and moving <dir>/a to /x.
std::vector<Conversion_Case> conversion_cases(const std::string& dir);

}  // namespace servant_test

#endif
