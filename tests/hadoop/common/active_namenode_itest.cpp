// Active-NameNode detection against the NameNode HTTP peer: the order in
// which NameNodes are asked, the "latest_active_nn" cache, and the records
// that are skipped.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "hadoop/common/active_namenode.h"
#include "host/json/json_file.h"
#include "host/util/mkdir_p.h"
#include "tests/hadoop/common/namenode_peer_fixture.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using namenode_test::NameNode_Peer_Cluster;

namespace {

class Active_NameNode : public ::testing::Test {
protected:
  Active_NameNode() : peers_(3) {}

  std::string cached() const
  {
    Value v;
    if (!load_json(peers_.cache_path(), v, JSON_FILE_QUIET))
      return "(none)";
    return v.get_obj().at("latest_active_nn").get_str();
  }

  // The cache file with this text, its directory made first.
  void write_cache(const std::string& text)
  {
    std::string const path = peers_.cache_path();
    ASSERT_EQ(mkdir_p(path.substr(0, path.rfind('/')), 0755), 0);
    std::ofstream(path, std::ios::trunc) << text;
  }

  // Detection from the cluster record, with the request log cleared first.
  bool find(Object& active)
  {
    peers_.http().clear_requests();
    return find_active_namenode(peers_.record(), active);
  }

  NameNode_Peer_Cluster peers_;
  test_support::Log_Capture log_;
};

TEST_F(Active_NameNode, FindsTheActiveOneAndAsksItFirstNextTime)
{
  peers_.cluster().make_active("nn2");
  Object active;
  ASSERT_TRUE(find(active));
  EXPECT_EQ(active, peers_.namenode("nn2"));
  EXPECT_EQ(peers_.jmx_asked(), (std::vector<std::string>{"nn1", "nn2"}));
  EXPECT_EQ(cached(), "nn2-uuid");

  // The cached NameNode is asked first and, still active, settles it alone;
  // the cache is not rewritten (the extra key survives).
  write_cache(R"({"latest_active_nn": "nn2-uuid", "untouched": true})");
  Object again;
  ASSERT_TRUE(find(again));
  EXPECT_EQ(again, peers_.namenode("nn2"));
  EXPECT_EQ(peers_.jmx_asked(), (std::vector<std::string>{"nn2"}));
  Value cache;
  ASSERT_TRUE(load_json(peers_.cache_path(), cache, 0));
  EXPECT_EQ(cache.get_obj().count("untouched"), 1u);

  // After a failover the cached one is asked first, then the others in
  // their order, and the cache names the new one.
  peers_.cluster().make_active("nn3");
  ASSERT_TRUE(find(again));
  EXPECT_EQ(again, peers_.namenode("nn3"));
  EXPECT_EQ(peers_.jmx_asked(), (std::vector<std::string>{"nn2", "nn1", "nn3"}));
  EXPECT_EQ(cached(), "nn3-uuid");
}

TEST_F(Active_NameNode, StaleOrBrokenCachesAreNoCache)
{
  peers_.cluster().make_active("nn3");
  struct Case {
    const char* name;
    std::string content;  // raw file text
  } const cases[] = {
    {"unknown uuid", R"({"latest_active_nn": "gone-uuid"})"},
    {"not an object", R"(["nn3-uuid"])"},
    {"not JSON", "latest_active_nn=nn3-uuid"},
    {"uuid not text", R"({"latest_active_nn": 3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_cache(c.content);
    Object active;
    ASSERT_TRUE(find(active));
    EXPECT_EQ(active, peers_.namenode("nn3"));
    EXPECT_EQ(peers_.jmx_asked(), (std::vector<std::string>{"nn1", "nn2", "nn3"}));
    EXPECT_EQ(cached(), "nn3-uuid");
  }
}

TEST_F(Active_NameNode, NoneActiveLeavesEverythingAsItWas)
{
  peers_.cluster().set_state("nn1", "standby");
  peers_.cluster().set_state("nn2", "down");
  write_cache(R"({"latest_active_nn": "nn1-uuid"})");
  Object active{{"kept", true}};
  EXPECT_FALSE(find(active));
  EXPECT_EQ(active, (Object{{"kept", true}}));
  EXPECT_EQ(peers_.jmx_asked(), (std::vector<std::string>{"nn1", "nn2", "nn3"}));
  EXPECT_EQ(cached(), "nn1-uuid");
}

TEST_F(Active_NameNode, UnusableRecordsAreSkippedWithTheirLine)
{
  peers_.cluster().make_active("nn3");
  Object no_user = peers_.namenode("nn1");
  no_user.erase("hdfs_user");
  Object big_port = peers_.namenode("nn1");
  big_port["hdfs_rest_api_port"] = 70000;
  Object negative_port = peers_.namenode("nn2");
  negative_port["hdfs_rest_api_port"] = -1;
  Array namenodes{Value("not an object"), no_user, big_port, negative_port, peers_.namenode("nn3")};

  peers_.http().clear_requests();
  Object active;
  ASSERT_TRUE(find_active_namenode(peers_.uuid(), namenodes, active));
  EXPECT_EQ(active, peers_.namenode("nn3"));
  EXPECT_EQ(peers_.jmx_asked(), (std::vector<std::string>{"nn3"}));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to check namenodes, error="));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to check namenodes: port 70000 is invalid\n"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to check namenodes: port -1 is invalid\n"));
}

TEST_F(Active_NameNode, AClusterRecordWithoutItsKeysOrWithAnOddUuidFails)
{
  Object no_namenodes{{"uuid", peers_.uuid()}};
  Object no_uuid{{"namenodes", Array{peers_.namenode("nn1")}}};
  Object active;
  EXPECT_FALSE(find_active_namenode(no_namenodes, active));
  EXPECT_FALSE(find_active_namenode(no_uuid, active));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to find active namenode, error="));

  // The uuid names the cache directory: one that could leave it is refused.
  EXPECT_FALSE(find_active_namenode("../escape", Array{peers_.namenode("nn1")}, active));
  EXPECT_TRUE(active.empty());
  EXPECT_TRUE(peers_.jmx_asked().empty());
}

}  // namespace
