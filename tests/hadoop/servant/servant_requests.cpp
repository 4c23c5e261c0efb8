/*
 * Builds the params that the job side sends for "hadoop.backup" and "hadoop.restore", with fixed
 * host, device and set identities. It also builds path-conversion cases whose expected paths
 * depend on the depth of the backed-up directory. Each function returns a fresh Object that a test
 * changes only in the keys it checks.
 */
#include "tests/hadoop/servant/servant_requests.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace servant_test {

// The set uuid is always "set-1", with subtype full and last_seq 0; `entries` become a JSON array
// in their given order.
Object backup_request(const Object& cluster, const std::string& definition, const Set_Place& place, bool snapshot,
                      std::uint64_t channels, const std::vector<std::string>& entries)
{
  Array list;
  for (const std::string& e : entries)
    list.push_back(Value(e));
  return Object{{"pool_uuid", place.pool_uuid},
                {"device_uuid", "dev-1"},
                {"host_uuid", "host-1"},
                {"minor_resource_id", place.minor_resource_id},
                {"definition_uuid", definition},
                {"uuid", "set-1"},
                {"subtype", "full"},
                {"last_seq", 0},
                {"metadata", Object{{"job", "hdfs"}}},
                {"entries", list},
                {"inclusion", Array()},
                {"exclusion", Array()},
                {"cluster_info", cluster},
                {"snapshot", snapshot},
                {"channels", channels},
                {"storage_reserved_bytes", 0},
                {"storage_reserved_percent", 0},
                {"uri_prefix", place.uri_prefix},
                {"env", Object{{"component", "agent"}}}};
}

// The incarnation is fixed at 1, and the set is named by pool, host, minor resource and seq.
Object restore_request(const Object& cluster, const std::string& definition, const Set_Place& place,
                       std::int64_t seq, const std::string& target)
{
  return Object{{"target_location", target},
                {"definition_uuid", definition},
                {"path_converter_params", Object{{"type", "none"}}},
                {"existing_policy", 7},
                {"cluster_info", cluster},
                {"standalone", false},
                {"restore_type", "HDFS"},
                {"clear_hive_partitions", true},
                {"max_seconds_retry", 30},
                {"replicas", 2},
                {"env", Object{{"component", "agent"}}},
                {"pool_uuid", place.pool_uuid},
                {"backup_host_uuid", "host-1"},
                {"backup_minor_resource_id", place.minor_resource_id},
                {"incarnation", 1},
                {"backup_seq", seq},
                {"uri_prefix", place.uri_prefix}};
}

// For the two conversions, the expected present and absent paths of the file <dir>/a/b/two.
std::vector<Conversion_Case> conversion_cases(const std::string& dir)
{
  // One component for "a" plus one for each slash in `dir`; e.g. "/data" gives 2, so strip drops
  // "data" and "a" and b/two lands at /strip/b/two.
  int components = 1;  // "a"
  for (char c : dir)
    components += c == '/';
  // The transform maps <dir>/a to /x, so the file lands at /moved/x/b/two; in both cases <dir>/a
  // must not appear under the target.
  return {
      {"/strip", Object{{"type", "strip"}, {"location", "/strip"}, {"value", components}}, "/strip/b/two",
       "/strip" + dir + "/a"},
      {"/moved", Object{{"type", "transform"}, {"location", "/moved"}, {"value", Object{{dir + "/a", "/x"}}}},
       "/moved/x/b/two", "/moved" + dir + "/a"},
  };
}

}  // namespace servant_test
