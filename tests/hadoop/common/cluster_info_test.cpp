/*
 * Tests Cluster_Info::load and extract on JSON cluster records built by the helpers below. It
 * covers the defaults, a full load, range and auth checks on the active NameNode, and skipping of
 * unusable entries in "namenodes". It also checks the single log line each failure leaves.
 * load_fails runs a failing load under its own Log_Capture and returns that line, so each case
 * only checks its prefix.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hadoop/common/cluster_info.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Ports are taken as 64-bit unsigned values, so callers can pass numbers beyond 16 bits that load
// must reject.
Object namenode(const char* host, std::uint64_t rpc, std::uint64_t rest, bool ssl)
{
  return Object{{"hdfs_host", host}, {"hdfs_rpc_api_port", rpc}, {"hdfs_rest_api_port", rest},
                {"hdfs_rest_api_ssl", ssl}};
}

Object extended_attrs()
{
  return Object{{"kerberos", Object{{"keytab", "hdfs.keytab"}, {"principal", "hdfs@EXAMPLE.TEST"}}}};
}

// A complete record. Only active_namenode carries uuid, auth, hdfs_user and extended_attrs; the
// entries of "namenodes" hold just host, ports and ssl.
Object cluster_object()
{
  Object active = namenode("nn1.example.test", 8020, 9871, true);
  active["uuid"] = "nn-uuid-1";
  active["auth"] = "kerberos";
  active["hdfs_user"] = "hdfs";
  active["extended_attrs"] = extended_attrs();
  return Object{{"uuid", "cluster-uuid"},
                {"name", "not read"},
                {"active_namenode", active},
                {"namenodes", Array{Value(namenode("nn1.example.test", 8020, 9871, true)),
                                    Value(namenode("nn2.example.test", 8021, 9870, false))}}};
}

// Checks the four fields that a namenode entry loads into.
void expect_host(const Cluster_Host_Info& h, const char* host, std::uint16_t rpc, std::uint16_t rest,
                 bool ssl)
{
  EXPECT_EQ(h.hdfs_host, host);
  EXPECT_EQ(h.hdfs_rpc_api_port, rpc);
  EXPECT_EQ(h.hdfs_rest_api_port, rest);
  EXPECT_EQ(h.hdfs_rest_api_ssl, ssl);
}

// Loads and expects one failure line, returning it.
std::string load_fails(Cluster_Info& info, const Value& val)
{
  // The capture is local, so only this load's lines are counted. If nothing was logged, an empty
  // string comes back and the caller's prefix check fails as well.
  test_support::Log_Capture log;
  EXPECT_FALSE(info.load(val));
  auto lines = log.lines();
  EXPECT_EQ(lines.size(), 1u) << log.text();
  return lines.empty() ? std::string() : lines[0].text;
}

}  // namespace

TEST(ClusterInfo, EveryFieldHasADefault)
{
  Cluster_Info info;
  EXPECT_EQ(info.uuid, "");
  EXPECT_EQ(info.namenode_uuid, "");
  EXPECT_EQ(info.hdfs_user, "");
  EXPECT_EQ(info.auth, "");
  EXPECT_TRUE(info.extended_attrs.empty());
  EXPECT_EQ(info.max_seconds_retry, 0);
  EXPECT_TRUE(info.rate_limits.dest_rate_limits.empty());
  EXPECT_TRUE(info.rate_limits.src_rate_limits.empty());
  EXPECT_EQ(info.act_hdfs_host, "");
  EXPECT_EQ(info.act_hdfs_rpc_api_port, 0);
  EXPECT_EQ(info.act_hdfs_rest_api_port, 0);
  EXPECT_FALSE(info.act_hdfs_rest_api_ssl);
  EXPECT_TRUE(info.namenodes.empty());

  Cluster_Host_Info host;
  expect_host(host, "", 0, 0, false);
}

TEST(ClusterInfo, LoadsAWholeRecord)
{
  test_support::Log_Capture log;
  Cluster_Info info;
  // log.text() in the message shows why a load failed.
  ASSERT_TRUE(info.load(Value(cluster_object()))) << log.text();
  EXPECT_TRUE(log.lines().empty()) << log.text();
  EXPECT_EQ(info.uuid, "cluster-uuid");
  EXPECT_EQ(info.auth, "kerberos");
  EXPECT_EQ(info.hdfs_user, "hdfs");
  EXPECT_EQ(Value(info.extended_attrs), Value(extended_attrs()));
  EXPECT_EQ(info.act_hdfs_host, "nn1.example.test");
  EXPECT_EQ(info.act_hdfs_rpc_api_port, 8020);
  EXPECT_EQ(info.act_hdfs_rest_api_port, 9871);
  EXPECT_TRUE(info.act_hdfs_rest_api_ssl);
  ASSERT_EQ(info.namenodes.size(), 2u);
  expect_host(info.namenodes[0], "nn1.example.test", 8020, 9871, true);
  expect_host(info.namenodes[1], "nn2.example.test", 8021, 9870, false);
  // Not part of "cluster_info" as these readers take it.
  EXPECT_EQ(info.namenode_uuid, "");
  EXPECT_EQ(info.max_seconds_retry, 0);
  EXPECT_TRUE(info.rate_limits.dest_rate_limits.empty());

  // A copy is a whole record.
  info.max_seconds_retry = 600;
  info.rate_limits.dest_rate_limits.push_back(Rate_Control_Entry(0, 3600, 1048576));
  Cluster_Info copy;
  copy = info;
  EXPECT_EQ(copy.uuid, info.uuid);
  EXPECT_EQ(copy.max_seconds_retry, 600);
  ASSERT_EQ(copy.rate_limits.dest_rate_limits.size(), 1u);
  EXPECT_EQ(copy.rate_limits.dest_rate_limits[0].max_bytes_per_second, 1048576u);
  ASSERT_EQ(copy.namenodes.size(), 2u);
  EXPECT_EQ(copy.namenodes[1].hdfs_host, "nn2.example.test");
}

// The active NameNode is the endpoint a request uses: a port cut to 16 bits
// would name another one, an unknown authentication would go unchecked.
TEST(ClusterInfo, AnActiveNamenodeOutOfRangeOrOfUnknownAuthFails)
{
  // Each case replaces one key of active_namenode. 65536 and 70000 exceed 16 bits, 0 and -1 lie
  // below port 1, and ~0 is the largest 64-bit value. auth must be a known lower-case name, so
  // "Kerberos", "bogus" and "" all fail.
  struct Case {
    const char* key;
    Value value;
  } const cases[] = {
    {"hdfs_rpc_api_port", Value(std::uint64_t{65536})},
    {"hdfs_rest_api_port", Value(std::uint64_t{70000})},
    {"hdfs_rpc_api_port", Value(0)},
    {"hdfs_rest_api_port", Value(-1)},
    {"hdfs_rpc_api_port", Value(~std::uint64_t{0})},
    {"auth", Value("Kerberos")},
    {"auth", Value("bogus")},
    {"auth", Value("")},
  };
  for (const auto& c : cases) {
    Object obj = cluster_object();
    obj["active_namenode"].get_obj()[c.key] = c.value;
    Cluster_Info info;
    std::string line = load_fails(info, Value(obj));
    // rfind(prefix, 0) == 0 tests that the line starts with the load prefix followed by the
    // offending key's name.
    EXPECT_EQ(line.rfind("Failed to load Cluster_Info from JSON: " + std::string(c.key), 0), 0u) << line;
  }
  // The bounds themselves, 1 and 65535, still load, as does "simple".
  Object edge = cluster_object();
  edge["active_namenode"].get_obj()["hdfs_rpc_api_port"] = 1;
  edge["active_namenode"].get_obj()["hdfs_rest_api_port"] = 65535;
  edge["active_namenode"].get_obj()["auth"] = "simple";
  Cluster_Info info;
  ASSERT_TRUE(info.load(Value(edge)));
  EXPECT_EQ(info.act_hdfs_rpc_api_port, 1);
  EXPECT_EQ(info.act_hdfs_rest_api_port, 65535);
}

TEST(ClusterInfo, OtherNamenodesOutOfRangeAreSkippedWithALine)
{
  Object obj = cluster_object();
  // nn3's rpc port 65537 and nn4's rest port 0 are out of range, so only nn5 remains. Each skipped
  // entry logs one line naming its bad port, and load still succeeds.
  obj["namenodes"] = Array{Value(namenode("nn3", 65537, 65535, false)), Value(namenode("nn4", 1, 0, false)),
                           Value(namenode("nn5", 1, 65535, true))};
  test_support::Log_Capture log;
  Cluster_Info info;
  ASSERT_TRUE(info.load(Value(obj)));
  ASSERT_EQ(info.namenodes.size(), 1u);
  expect_host(info.namenodes[0], "nn5", 1, 65535, true);
  EXPECT_EQ(log.count("Failed to check namenodes: port 65537 is invalid\n"), 1u) << log.text();
  EXPECT_EQ(log.count("Failed to check namenodes: port 0 is invalid\n"), 1u) << log.text();
}

TEST(ClusterInfo, NamenodesThatAreNotObjectsAreSkipped)
{
  Object obj = cluster_object();
  // A string, a null and an array entry are dropped without failing the load, leaving only nn1; an
  // empty array then gives no namenodes at all.
  obj["namenodes"] = Array{Value("nn0"), Value(namenode("nn1", 1, 2, false)), Value(), Value(Array{})};
  Cluster_Info info;
  ASSERT_TRUE(info.load(Value(obj)));
  ASSERT_EQ(info.namenodes.size(), 1u);
  expect_host(info.namenodes[0], "nn1", 1, 2, false);

  obj["namenodes"] = Array{};
  ASSERT_TRUE(info.load(Value(obj)));
  EXPECT_TRUE(info.namenodes.empty());
}

TEST(ClusterInfo, LoadingAgainReplacesTheNamenodes)
{
  Cluster_Info info;
  ASSERT_TRUE(info.load(Value(cluster_object())));
  Object obj = cluster_object();
  obj["namenodes"] = Array{Value(namenode("nn9.example.test", 1, 2, false))};
  // load replaces the list rather than appending to it, so two entries become one, not three.
  ASSERT_TRUE(info.load(Value(obj)));
  ASSERT_EQ(info.namenodes.size(), 1u);
  EXPECT_EQ(info.namenodes[0].hdfs_host, "nn9.example.test");
}

TEST(ClusterInfo, MissingOrMistypedKeysFail)
{
  struct Case {
    const char* what;
    const char* key;     // in the record, or in "active_namenode" when `active`
    bool active;
    Value value;         // null: the key is removed
  } cases[] = {
    {"no uuid", "uuid", false, Value()},
    {"no active_namenode", "active_namenode", false, Value()},
    {"no namenodes", "namenodes", false, Value()},
    {"active_namenode not an object", "active_namenode", false, Value("nn1")},
    {"namenodes not an array", "namenodes", false, Value(namenode("nn1", 1, 2, false))},
    {"no auth", "auth", true, Value()},
    {"no hdfs_host", "hdfs_host", true, Value()},
    {"no hdfs_user", "hdfs_user", true, Value()},
    {"no hdfs_rpc_api_port", "hdfs_rpc_api_port", true, Value()},
    {"no hdfs_rest_api_port", "hdfs_rest_api_port", true, Value()},
    {"no hdfs_rest_api_ssl", "hdfs_rest_api_ssl", true, Value()},
    {"no extended_attrs", "extended_attrs", true, Value()},
    {"port as text", "hdfs_rpc_api_port", true, Value("8020")},
    {"ssl as number", "hdfs_rest_api_ssl", true, Value(1)},
    {"extended_attrs as text", "extended_attrs", true, Value("{}")},
  };
  for (const auto& c : cases) {
    Object obj = cluster_object();
    // target is a reference into obj, so the erase or assignment changes the record that is loaded
    // next.
    Object& target = c.active ? obj["active_namenode"].get_obj() : obj;
    if (c.value.type() == json_spirit::null_type)
      target.erase(c.key);
    else
      target[c.key] = c.value;
    Cluster_Info info;
    std::string line = load_fails(info, Value(obj));
    // Only the common prefix is checked, since the rest of the message differs from case to case.
    EXPECT_EQ(line.rfind("Failed to load Cluster_Info from JSON: ", 0), 0u) << c.what << ": " << line;
  }
}

TEST(ClusterInfo, ABadNamenodeFailsAndKeepsTheEarlierList)
{
  Cluster_Info info;
  ASSERT_TRUE(info.load(Value(cluster_object())));
  // Unlike an out-of-range port, a namenode entry missing a key fails the whole load. info keeps
  // the two namenodes from the first load rather than a partial list holding nn9.
  for (const char* key : {"hdfs_host", "hdfs_rpc_api_port", "hdfs_rest_api_port", "hdfs_rest_api_ssl"}) {
    Object bad = namenode("nn3", 1, 2, false);
    bad.erase(key);
    Object obj = cluster_object();
    obj["namenodes"] = Array{Value(namenode("nn9", 1, 2, false)), Value(bad)};
    std::string line = load_fails(info, Value(obj));
    EXPECT_EQ(line.rfind("Failed to load Cluster_Info from JSON: ", 0), 0u) << key << ": " << line;
    ASSERT_EQ(info.namenodes.size(), 2u) << key;
    EXPECT_EQ(info.namenodes[1].hdfs_host, "nn2.example.test") << key;
  }
}

TEST(ClusterInfo, ValueThatIsNotAnObject)
{
  // A value that is not an object is reported once at LM_EMERGENCY, with the source file and an
  // internal-check message instead of the usual load prefix.
  for (const Value& val : {Value("cluster"), Value(Array{}), Value(), Value(7)}) {
    Cluster_Info info;
    test_support::Log_Capture log;
    EXPECT_FALSE(info.load(val));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_EQ(lines[0].priority, LM_EMERGENCY);
    EXPECT_EQ(lines[0].text.rfind("Unexpected error in ", 0), 0u) << lines[0].text;
    EXPECT_NE(lines[0].text.find("hadoop/common/cluster_info.cpp:"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(", val is not object!\n"), std::string::npos) << lines[0].text;
  }
}

TEST(ClusterInfo, ThrowingFormLetsTheCallerCatch)
{
  // Readers that gather a whole request in one guard get the exception.
  Object obj = cluster_object();
  obj.erase("namenodes");
  Cluster_Info info;
  test_support::Log_Capture log;
  // extract throws instead of logging, which leaves the log empty and lets the caller decide how
  // to report the failure.
  EXPECT_THROW(info.extract(obj), std::exception);
  EXPECT_TRUE(log.lines().empty()) << log.text();
  // The keys before the missing one were read.
  EXPECT_EQ(info.uuid, "cluster-uuid");
}
