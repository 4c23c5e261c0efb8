// HBase backup and restore jobs through `agent job`: the module's parsers,
// job creator and executors, the real servant, the `hbase` stand-in over
// the fake cluster's tree with a real ZooKeeper server, and the
// backup-server peer's catalog.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "host/json/json_text.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "testing/zookeeper/zookeeper_fixture.h"
#include "tests/hadoop/job/backup_job_fixture.h"
#include "tests/hadoop/job/hbase/hbase_job_cluster.h"

using agent_test::Agent_Job_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

const std::string REPLAY_FAILED = "0x70000031c000000f";

std::vector<std::string> names_of(const Object& set, const char* list)
{
  std::vector<std::string> names;
  for (const Value& item : set.at(list).get_array())
    names.push_back(item.get_obj().at("hbase_namespace").get_str() + ":" + item.get_obj().at("tablename").get_str());
  std::sort(names.begin(), names.end());
  return names;
}

class HBase_Job : public job_e2e::Backup_Job_Cluster {
protected:
  static void SetUpTestSuite()
  {
    zk_ = new test_peers::ZooKeeper_Fixture();
    ASSERT_TRUE(zk_->start()) << zk_->error();
  }
  static void TearDownTestSuite()
  {
    delete zk_;
    zk_ = nullptr;
  }

  HBase_Job() : hbase_(peer_options(fs_.cluster())), hbase_env_(hbase_)
  {
    Object cluster = fs_.record();
    cluster["hbases"] = Array{Object{{"uuid", "hb-1"}, {"cluster_uuid", host_id_}}};
    EXPECT_TRUE(backupd_->put_record("cluster", host_id_, JSON_Dump(Value(cluster), false).str()));
    EXPECT_TRUE(backupd_->put_record("hbase", "hb-1", R"({"uuid": "hb-1", "cluster_uuid": "c-1"})"));
    EXPECT_TRUE(backupd_->put_instances("resource-1", R"([{"uuid": "i-1", "host_uuid": "c-1", "type": "Hadoop",
                                                           "extended_attrs": {"type": "hbase", "hbase_uuid": "hb-1"}}])"));
  }

  void SetUp() override
  {
    ASSERT_EQ(hbase_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; create 'ns1:t2', 'cf';"
                           "create 't0', 'cf'; put 'ns1:t1', 'r1', 'cf:a', 'v1'; put 'ns1:t2', 'r1', 'cf:a', 'w1';"
                           "put 't0', 'r1', 'cf:a', 'x1'"),
              0);
  }

  static test_peers::HBase_Peer::Options peer_options(fakehdfs::Fake_Cluster& cluster)
  {
    test_peers::HBase_Peer::Options o;
    o.hdfs_tree = cluster.dir() + "/tree";
    o.zookeeper = zk_->address();
    return o;
  }

  // Runs one backup job; the set it committed (empty when none).
  Object backup(const std::string& id, const std::string& subtype, Agent_Job_Run* out = nullptr)
  {
    hbase_job_test::wait_for_the_next_second();
    std::size_t const before = committed_sets().size();
    Agent_Job_Run const r = run({backup_definition(id, subtype, Object(), "HBase")});
    if (out != nullptr)
      *out = r;
    EXPECT_EQ(r.exit, 0) << r.err;
    std::vector<Object> const sets = committed_sets();
    return sets.size() > before ? sets.back() : Object();
  }

  Agent_Job_Run restore(const std::string& id, const std::string& catalog_id, const std::string& existing,
                        const Array& entries)
  {
    Value const def(Object{{"id", id},
                           {"type", 2},
                           {"host_id", host_id_},
                           {"max_seconds_retry", 5},
                           {"source", Object{{"name", "HBase"}, {"catalog_id", catalog_id}, {"entries", entries}}},
                           {"options", Object{{"existing", existing}}}});
    return run({def});
  }

  std::set<std::string> cells(const std::string& table) const
  {
    std::set<std::string> distinct;
    for (const Value& cell : hbase_.cells(table))
      distinct.insert(JSON_Dump(cell, false).str());
    return distinct;
  }

  // Whether a restore left its temporary directory in the cluster's /tmp.
  bool restore_dir_left()
  {
    DIR* d = ::opendir(fs_.cluster().local_path("/tmp").c_str());
    bool left = false;
    while (d != nullptr && !left) {
      dirent* e = ::readdir(d);
      if (e == nullptr)
        break;
      left = std::string(e->d_name).rfind("restore_", 0) == 0;
    }
    if (d != nullptr)
      ::closedir(d);
    return left;
  }

  static test_peers::ZooKeeper_Fixture* zk_;
  test_peers::HBase_Peer hbase_;
  test_peers::HBase_Peer_Env hbase_env_;
};

test_peers::ZooKeeper_Fixture* HBase_Job::zk_ = nullptr;

TEST_F(HBase_Job, AFullAndTwoIncrementalJobsRestoreTheLastStateThroughJobs)
{
  Object const full = backup("hb-full", "full");
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.at("type"), Value("full"));
  EXPECT_EQ(full.at("incarnation"), full.at("uuid"));
  EXPECT_EQ(names_of(full, "snapshot_tables"), (std::vector<std::string>{"default:t0", "ns1:t1", "ns1:t2"}));
  EXPECT_GT(full.at("extended_attrs").get_obj().at("hbase_wal_max_ms_timestamp").get_int64(), 0);

  ASSERT_EQ(hbase_.shell("put 'ns1:t1', 'r2', 'cf:a', 'v2'; delete 'ns1:t1', 'r1', 'cf:a'; put 't0', 'r2', 'cf:a', 'x2'"),
            0);
  Object const incr1 = backup("hb-incr1", "incremental");
  ASSERT_FALSE(incr1.empty());
  EXPECT_EQ(incr1.at("type"), Value("incremental"));
  EXPECT_EQ(incr1.at("incarnation"), full.at("uuid"));
  EXPECT_EQ(incr1.at("parents"), Value(Array{full.at("uuid")}));
  EXPECT_EQ(names_of(incr1, "incr_hfiles"), (std::vector<std::string>{"default:t0", "ns1:t1", "ns1:t2"}));
  EXPECT_TRUE(incr1.at("snapshot_tables").get_array().empty());

  ASSERT_EQ(hbase_.shell("put 'ns1:t1', 'r3', 'cf:b', 'v3'; delete 't0', 'r2', 'cf:a'"), 0);
  Object const incr2 = backup("hb-incr2", "incremental");
  ASSERT_FALSE(incr2.empty());
  EXPECT_EQ(incr2.at("incarnation"), full.at("uuid"));
  EXPECT_EQ(incr2.at("parents"), Value(Array{incr1.at("uuid")}));

  std::map<std::string, std::set<std::string>> expected;
  for (const char* t : {"ns1:t1", "ns1:t2", "t0"})
    expected[t] = cells(t);
  for (const char* t : {"ns1:t1", "ns1:t2", "t0"})
    ASSERT_EQ(hbase_.shell(std::string("disable '") + t + "'; drop '" + t + "'"), 0);

  std::string const last = incr2.at("uuid").get_str();
  Agent_Job_Run r = restore("hb-restore", last, "rename", Array{Object{{"namespace", "ns1"}}, Object{{"table", "/default/t0"}}});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const auto& t : expected)
    EXPECT_EQ(cells(t.first), t.second) << t.first;
  EXPECT_TRUE(job_e2e::alerts_of(r, "hb-restore").empty());
  EXPECT_FALSE(r.logged("Failed to clear HDFS recovery files"));
  EXPECT_FALSE(restore_dir_left());

  // Skip (8): the existing tables stay as they are.
  ASSERT_EQ(hbase_.shell("put 'ns1:t2', 'r5', 'cf:a', 'after'"), 0);
  std::set<std::string> const t2_now = cells("ns1:t2");
  r = restore("hb-skip", last, "skip", Array{Object{{"namespace", "ns1"}}});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(cells("ns1:t2"), t2_now);

  // Overwrite (7): back to the state of the last backup.
  r = restore("hb-overwrite", last, "overwrite", Array{Object{{"table", "/ns1/t2"}}});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(cells("ns1:t2"), expected["ns1:t2"]);

  // Rename (10) in the namespace "default": a new table beside the old.
  r = restore("hb-rename", last, "rename", Array{Object{{"namespace", "default"}}});
  ASSERT_EQ(r.exit, 0) << r.err;
  Object const state = hbase_.state();
  std::string renamed;
  for (const auto& t : state.at("tables").get_obj())
    if (t.first.rfind("default:t0_", 0) == 0)
      renamed = t.first.substr(8);
  ASSERT_FALSE(renamed.empty());
  EXPECT_EQ(cells(renamed), expected["t0"]);
  EXPECT_FALSE(restore_dir_left());
}

TEST_F(HBase_Job, AFailedReplayRaisesItsAlertAndCommitsATrulyFullSet)
{
  Object const full = backup("hb-full", "full");
  ASSERT_FALSE(full.empty());
  ASSERT_EQ(hbase_.shell("put 'ns1:t1', 'r2', 'cf:a', 'v2'"), 0);
  hbase_.fail("WALPlayer", "replay broke");
  Agent_Job_Run r;
  Object const set = backup("hb-incr", "incremental", &r);
  ASSERT_FALSE(set.empty());
  EXPECT_EQ(job_e2e::alerts_of(r, "hb-incr"), std::vector<std::string>{REPLAY_FAILED});
  EXPECT_EQ(set.at("type"), Value("full"));
  EXPECT_EQ(set.at("incarnation"), set.at("uuid"));
  EXPECT_TRUE(set.at("parents").get_array().empty());
  EXPECT_EQ(names_of(set, "snapshot_tables"), (std::vector<std::string>{"default:t0", "ns1:t1", "ns1:t2"}));
  EXPECT_EQ(set.at("incr_hfiles").get_array().size(), 2u);
}

}  // namespace
