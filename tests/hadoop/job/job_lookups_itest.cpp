/*
 * Integration tests that drive the Hadoop job module's lookups and catalog commits against a
 * backup-server peer fixture and check the return values, the outputs and the log lines. The
 * Job_Lookups tests load a canned reply or a stored record into the peer, call the cluster or
 * minor-resource lookup, and check the logged error for each malformed reply. The Catalog suite
 * gives each test a fresh pool directory. written_set creates the piece files there before any
 * commit, so the peer's check of the pieces can pass. Sets are committed through commit_hdfs_set
 * or commit_backup_set and then read back through the last-instance, incarnation, backup-set and
 * restore-view lookups, so later reads depend on the commits before them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "backup_set/backup_set_storage_selector.h"
#include "hadoop/job/backup_set_commit.h"
#include "hadoop/job/cluster_info.h"
#include "hadoop/job/hadoop_minor_resource.h"
#include "hadoop/job/last_instance.h"
#include "hadoop/job/utils.h"
#include "host/agent/global_json_rpc.h"
#include "host/catalog/catalog_operator.h"
#include "host/file_backup/backupd_lookups.h"
#include "host/file_backup/file_catalog.h"
#include "host/json/json_text.h"
#include "tests/hadoop/common/backupd_peer_fixture.h"
#include "tests/hadoop/common/namenode_peer_fixture.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Serializes a value so that two JSON values can be compared as strings.
std::string text(const Value& v)
{
  return JSON_Dump(v, false).str();
}

// Adds nothing to the base fixture; each test reaches the backup-server peer through peer().
class Job_Lookups : public test_support::Backupd_Peer_Test {};

// Replies a real server should not give for one cluster: each is refused as
// an invalid response, never taken apart.
TEST_F(Job_Lookups, ClusterReplyVariants)
{
  struct Case {
    const char* reply;
    const char* line;
  };
  // The first four replies are objects whose rows are not exactly one object row. A top-level
  // array gives a different message. The last reply is a well-formed row, but no NameNode record
  // exists for it, so the lookup fails later, while finding the active NameNode.
  const Case cases[] = {
      {R"({"rows": []})", "Invalid response from /v5/r/hadoop/cluster, body="},
      {R"({"rows": [{"uuid": "a"}, {"uuid": "b"}]})", "Invalid response from /v5/r/hadoop/cluster, body="},
      {R"({"rows": {"uuid": "a"}})", "Invalid response from /v5/r/hadoop/cluster, body="},
      {R"({"rows": ["a"]})", "Invalid response from /v5/r/hadoop/cluster, body="},
      {R"(["a"])", "Failed to GET /v5/r/hadoop/cluster, body="},
      {R"({"rows": [{"uuid": "c-1"}]})", "Failed to get hadoop cluster info: Failed to find active namenode"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(peer().set_reply("hadoop/cluster", c.reply)) << peer().error();
    test_support::Log_Capture log;
    // The object starts out non-empty; only the result and the log are checked, not whether it was
    // cleared.
    Object cluster{{"stale", true}};
    EXPECT_FALSE(get_cluster_info("c-1", cluster)) << c.reply;
    EXPECT_TRUE(log.contains(LM_ERROR, c.line)) << c.reply << "\n" << log.text();
  }
  // A status failure is logged with a colon after GET, which sets it apart from the "Failed to GET
  // /..." line of an unparsable body above.
  ASSERT_TRUE(peer().fail("rest/hadoop/cluster", 1, 503));
  test_support::Log_Capture log;
  Object cluster;
  EXPECT_FALSE(get_cluster_info("c-1", cluster));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to GET: /v5/r/hadoop/cluster")) << log.text();
}

// A body logged with a refused reply has its secrets masked.
TEST_F(Job_Lookups, RefusedClusterReplyIsLoggedMasked)
{
  // Empty rows make the reply refused, so its body reaches the log, and there the password value
  // must not appear.
  ASSERT_TRUE(peer().set_reply("hadoop/cluster", R"({"rows": [], "password": "pw-secret-1"})"));
  test_support::Log_Capture log;
  Object cluster;
  EXPECT_FALSE(get_cluster_info("c-1", cluster));
  EXPECT_FALSE(log.contains("pw-secret-1")) << log.text();
}

TEST_F(Job_Lookups, ClusterWithItsActiveNameNode)
{
  // Two NameNodes, of which nn1 is expected back as the active one.
  namenode_test::NameNode_Peer_Cluster nn(2);
  ASSERT_TRUE(peer().put_record("cluster", nn.uuid(), text(Value(nn.record()))));
  Object cluster;
  ASSERT_TRUE(get_cluster_info(nn.uuid().c_str(), cluster));
  EXPECT_EQ(cluster.at("uuid").get_str(), nn.uuid());
  EXPECT_EQ(text(cluster.at("active_namenode")), text(Value(nn.namenode("nn1"))));
  // The query is encoded, and the module adds no header: the request is
  // authenticated by the upstream client alone.
  auto requests = peer().requests();
  ASSERT_FALSE(requests.empty());
  // The uuid travels as the query string of the cluster route.
  EXPECT_EQ(requests.back().target, "/v5/r/hadoop/cluster?uuid=" + nn.uuid());
  EXPECT_EQ(requests.back().auth, "access-key");
}

TEST_F(Job_Lookups, MinorResourceReplyVariants)
{
  struct Case {
    const char* reply;  // null: the stored resource
    bool ok;
    std::vector<std::string> entries;
    const char* line;
  };
  // The stored case must stay first: no set_reply has run yet, so the peer answers from the record
  // put below, and each later case's reply replaces the one before it. Every failing case leaves
  // entries as {"old"}.
  const Case cases[] = {
      {nullptr, true, {"/data/a", "/data/b"}, ""},
      {R"({"rows": []})", false, {"old"}, "rows is empty"},
      {R"({"rows": [{"name": "x"}]})", false, {"old"}, "Failed to parse minor resource of Hadoop: "},
      {R"({"rows": [{"extended_attrs": {"entries": "x"}}]})", false, {"old"}, "Failed to parse minor resource"},
      {R"({"rows": ["x"]})", false, {"old"}, "Failed to parse minor resource of Hadoop: "},
      {R"({"rows": 3})", false, {"old"}, "Failed to parse minor resource of Hadoop: "},
      {R"([1])", false, {"old"}, "result is not object!"},
  };
  // The number 7 among the entries is dropped, so a successful read yields {"/data/a", "/data/b"}.
  ASSERT_TRUE(peer().put_minor_resource(
      "m-1", R"({"id": "m-1", "name": "wh", "extended_attrs": {"entries": ["/data/a", 7, "/data/b"]}})"));
  for (const Case& c : cases) {
    if (c.reply != nullptr) {
      ASSERT_TRUE(peer().set_reply("resources/minor", c.reply));
    }
    test_support::Log_Capture log;
    // Pre-filled so that a success can be seen replacing the contents and a failure leaving them
    // untouched.
    std::vector<std::string> entries{"old"};
    EXPECT_EQ(hadoop::get_minor_resource("m-1", entries), c.ok) << (c.reply ? c.reply : "stored");
    EXPECT_EQ(entries, c.entries);
    // An empty expected line means the case checks no log.
    if (*c.line != '\0') {
      EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
  }
  ASSERT_TRUE(peer().fail("rest/resources/minor", 1, 500));
  test_support::Log_Capture log;
  std::vector<std::string> entries;
  EXPECT_FALSE(hadoop::get_minor_resource("m-1", entries));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to get minor resources info.")) << log.text();
}

// The catalog suite: sets are committed through the module's commit into the
// peer's SQLite catalog and read back through its views.
class Catalog : public test_support::Backupd_Peer_Test {
protected:
  // Each test gets its own pool directory, numbered by the static counter. The mkdir must succeed,
  // so a directory left behind with the same name would fail the test.
  void SetUp() override
  {
    Backupd_Peer_Test::SetUp();
    pool_ = suite_dir() / ("pool-" + std::to_string(++pools_));
    ASSERT_EQ(::mkdir(pool_.c_str(), 0700), 0);
    ASSERT_TRUE(peer().put_pool(pool_uuid(), pool_, "mtf")) << peer().error();
  }

  // Derived from the same counter as the directory, so a pool uuid and its path always match
  // within one test.
  std::string pool_uuid() const { return "pool-" + std::to_string(pools_); }

  // The metadata of a set of `channels` channels that the writer left under
  // the pool (its files made here).
  Object written_set(const std::string& id, const std::string& minor, int seq, int channels)
  {
    // The uri h/<minor>/<id> is also the subdirectory of the pool where the pieces are written,
    // for example h/m-1/act-1.
    Object meta{{"uuid", id},     {"minor_resource_id", minor}, {"uri", "h/" + minor + "/" + id},
                {"seq", seq},     {"channels", channels},       {"pool_uuid", pool_uuid()},
                {"type", "full"}, {"hash_algorithm", "xxh3-64"}};
    std::string const dir = pool_ + "/h/" + minor + "/" + id;
    EXPECT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    File_Backup_Set names;
    // The piece names come from the same catalog builder that the commit checks against. Each file
    // gets one byte, so the pieces exist when the set is committed.
    EXPECT_TRUE(file_backup::build_file_catalog(meta, names));
    for (const Backup_Piece& p : names.pieces)
      std::ofstream(dir + "/" + p.name) << "x";
    return meta;
  }

  // For a full run, the default last info leaves incarnation and last_uuid empty. An incremental
  // run copies them from the previous set. The start time is fixed.
  hadoop::Backup_Run_Facts run(const std::string& id, bool full, const hadoop::Last_Instance_Info& last = {})
  {
    hadoop::Backup_Run_Facts r;
    r.full = full;
    r.activity_id = id;
    r.incarnation = last.incarnation;
    r.last_uuid = last.last_uuid;
    r.start_time = 1700000000;
    r.max_seconds_retry = 2;
    return r;
  }

  std::string pool_;
  static int pools_;
};

int Catalog::pools_ = 0;

TEST_F(Catalog, FullThenIncrementalChain)
{
  hadoop::Last_Instance_Info none;
  {
    test_support::Log_Capture log;
    // Before any commit the lookup fails and leaves last_seq at 0.
    EXPECT_FALSE(hadoop::get_last_instance_info("HDFS", "m-1", pool_uuid(), 2, none));
  }
  EXPECT_EQ(none.last_seq, 0);

  // The first full set, committed with true, is later read back with snapshot set. The incremental
  // set committed with false reads back without it.
  ASSERT_TRUE(hadoop::commit_hdfs_set(written_set("act-1", "m-1", 1, 3), run("act-1", true), true));
  hadoop::Last_Instance_Info last;
  ASSERT_TRUE(hadoop::get_last_instance_info("HDFS", "m-1", pool_uuid(), 2, last));
  EXPECT_EQ(last.last_seq, 1);
  EXPECT_EQ(last.channels, 3);
  EXPECT_EQ(last.incarnation, "act-1");
  EXPECT_EQ(last.last_uuid, "act-1");
  EXPECT_TRUE(last.online);
  EXPECT_TRUE(last.snapshot);
  EXPECT_EQ(last.uri, "h/m-1/act-1");

  // Passing the last info keeps the chain's incarnation at act-1 while last_seq moves to 2.
  ASSERT_TRUE(hadoop::commit_hdfs_set(written_set("act-2", "m-1", 2, 3), run("act-2", false, last), false));
  ASSERT_TRUE(hadoop::get_last_instance_info("HDFS", "m-1", pool_uuid(), 2, last));
  EXPECT_EQ(last.last_seq, 2);
  EXPECT_EQ(last.incarnation, "act-1");
  EXPECT_FALSE(last.snapshot);

  std::uint32_t incarnation = 0, channels = 0;
  std::string uri;
  // Asking for seq 2 gives incarnation 1, the full set's seq, together with the full set's
  // channels and uri.
  ASSERT_TRUE(file_backup::get_incarnation("m-1", pool_uuid(), 2, incarnation, channels, uri, 2));
  EXPECT_EQ(incarnation, 1u);
  EXPECT_EQ(channels, 3u);
  EXPECT_EQ(uri, "h/m-1/act-1");
  {
    test_support::Log_Capture log;
    // Seq 9 matches no set, so the lookup fails and leaves the outputs as they were.
    EXPECT_FALSE(file_backup::get_incarnation("m-1", pool_uuid(), 9, incarnation, channels, uri, 2));
    EXPECT_EQ(incarnation, 1u);
  }

  // A restore finds the set by its uuid or its catalog number, and reads it
  // from the storage the backup wrote.
  Object by_uuid, by_number;
  ASSERT_TRUE(file_backup::get_backup_set("act-2", by_uuid, 2));
  // The same set fetched through its numeric catalog_id must equal the one fetched by uuid.
  ASSERT_TRUE(file_backup::get_backup_set(std::to_string(by_uuid.at("catalog_id").get_int64()), by_number, 2));
  EXPECT_EQ(text(Value(by_uuid)), text(Value(by_number)));
  EXPECT_EQ(Backup_Set_Storage_Selector(by_uuid.at("storages").get_array(), Backup_Set_Storage_Selector::M_SOURCE)
                .pool_uuid(),
            pool_uuid());
  // The incremental set has exactly one parent, the full set.
  EXPECT_EQ(by_uuid.at("parents").get_array().size(), 1u);

  Catalog_Operator op(-1, 2);
  Value chain;
  // The restore view of act-2 returns the whole chain, two sets, with the full set first.
  ASSERT_TRUE(op.get_view("file", "restore", Object{{"uuid", "act-2"}}, &chain));
  ASSERT_EQ(chain.get_array().size(), 2u);
  File_Backup_Set first;
  ASSERT_TRUE(first.load(chain.get_array()[0]));
  EXPECT_EQ(first.uuid, "act-1");
  // The full set with 3 channels comes back with 6 pieces.
  EXPECT_EQ(first.pieces.size(), 6u);

  // A set that is no longer online does not make the next run incremental.
  ASSERT_TRUE(peer().set_backup_set_state("act-2", R"(["offline"])"));
  ASSERT_TRUE(hadoop::get_last_instance_info("HDFS", "m-1", pool_uuid(), 2, last));
  EXPECT_FALSE(last.online);
}

// Each full set opens a chain of its own with seq 1; the incarnation view
// answers for the newest of them, a full set read by its uuid for itself.
TEST_F(Catalog, IncarnationOfAFullSetByItsUuid)
{
  // Both sets are full with seq 1, so a lookup by seq 1 answers with the newer one, act-6.
  ASSERT_TRUE(hadoop::commit_hdfs_set(written_set("act-5", "m-5", 1, 3), run("act-5", true), false));
  ASSERT_TRUE(hadoop::commit_hdfs_set(written_set("act-6", "m-5", 1, 2), run("act-6", true), false));
  std::uint32_t incarnation = 0, channels = 0;
  std::string uri;
  ASSERT_TRUE(file_backup::get_incarnation("m-5", pool_uuid(), 1, incarnation, channels, uri, 2));
  EXPECT_EQ(uri, "h/m-5/act-6");
  // Read by uuid, act-5 answers with its own channels (3) and uri.
  ASSERT_TRUE(get_full_set_incarnation("act-5", 2, incarnation, channels, uri));
  EXPECT_EQ(incarnation, 1u);
  EXPECT_EQ(channels, 3u);
  EXPECT_EQ(uri, "h/m-5/act-5");

  test_support::Log_Capture log;
  EXPECT_FALSE(get_full_set_incarnation("act-none", 2, incarnation, channels, uri));
  // A set some other writer committed without its uri (in a pool the
  // peer does not hold, so no piece is checked).
  Object const no_uri{{"uuid", "act-7"},  {"minor_resource_id", "m-5"}, {"seq", 1}, {"channels", 1},
                      {"pieces", Array()}, {"storages", Array{Value(Object{{"pool_uuid", "pool-elsewhere"}})}}};
  Value answer;
  // Commits straight through the RPC without a uri. The pool is one the peer does not hold, so no
  // piece is checked.
  ASSERT_TRUE(global_json_rpc("catalog.commit", Value(Object{{"module", "file"}, {"backup_set", no_uri}}), -1, answer,
                              json_spirit::obj_type, -1));
  EXPECT_FALSE(get_full_set_incarnation("act-7", 2, incarnation, channels, uri));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, ", uri is NULL:\n")) << log.text();
  // The failed lookups leave uri as the act-5 read set it.
  EXPECT_EQ(uri, "h/m-5/act-5");
}

// Hive and HBase sources read the view of their module; any other name (the
// lower-case "hive" too) reads the file module.
TEST_F(Catalog, LastInstanceBySourceName)
{
  Hive_Backup_Set hive;
  ASSERT_TRUE(build_hive_catalog(written_set("act-h", "m-2", 5, 1), hive));
  hadoop::stamp_backup_set(hive, run("act-h", true));
  hive.extended_attrs["hadoop_component"] = "hive";
  hive.add_file("sales", "/dump/1", "/warehouse/sales.db");
  hive.add_table("sales", "");
  // The Hive set carries seq 5, which the "Hive" lookup below returns as last_seq.
  ASSERT_TRUE(hadoop::commit_backup_set(hive, run("act-h", true)));

  hadoop::Last_Instance_Info info;
  ASSERT_TRUE(hadoop::get_last_instance_info("Hive", "m-2", pool_uuid(), 2, info));
  EXPECT_EQ(info.last_seq, 5);
  hadoop::Last_Instance_Info other;
  test_support::Log_Capture log;
  // The source name is matched case-sensitively, so "hive" reads the file module and finds nothing
  // there.
  EXPECT_FALSE(hadoop::get_last_instance_info("hive", "m-2", pool_uuid(), 2, other));
  EXPECT_FALSE(hadoop::get_last_instance_info("HBase", "m-2", pool_uuid(), 2, other));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to get 'last_instance' of 'hbase'.")) << log.text();

  Hive_Backup_Set::Hive_Backup_File file;
  // The stored dump and origin paths come back for the table "sales". A table name with no file
  // fails and logs "files is empty".
  ASSERT_TRUE(get_hive_backup_file("act-h", "sales", 1, 2, file));
  EXPECT_EQ(file.dump_dir_path, "/dump/1");
  EXPECT_EQ(file.origin_location_path, "/warehouse/sales.db");
  EXPECT_FALSE(get_hive_backup_file("act-h", "other", 1, 2, file));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "files is empty")) << log.text();
}

// The restore side's reads of what Hive and HBase backups committed.
TEST_F(Catalog, RestoreReadsOfHiveAndHBaseSets)
{
  HBase_Backup_Set hbase;
  ASSERT_TRUE(build_hbase_catalog(written_set("act-b", "m-4", 3, 2), hbase));
  hadoop::stamp_backup_set(hbase, run("act-b", true));
  // Three snapshot tables, two in ns1 and one in ns2.
  hbase.snapshot_tables.push_back({"ns1", "t1", "s1", "/exp/s1", "2026-01-01"});
  hbase.snapshot_tables.push_back({"ns1", "t2", "s2", "/exp/s2", "2026-01-02"});
  hbase.snapshot_tables.push_back({"ns2", "t3", "s3", "/exp/s3", "2026-01-03"});
  ASSERT_TRUE(hadoop::commit_backup_set(hbase, run("act-b", true)));

  json_spirit::Array rows;
  ASSERT_TRUE(get_hadoop_backup_sets("act-b", "hbase", "restore", 2, rows));
  ASSERT_EQ(rows.size(), 1u);
  HBase_Backup_Set back;
  ASSERT_TRUE(back.load(rows[0]));
  EXPECT_EQ(back.snapshot_tables.size(), 3u);

  // Starts with one default element; the call below leaves two, so the vector is replaced, not
  // appended to.
  std::vector<HBase_Backup_Set::Snapshot_Table> tables{{}};
  // An empty table name returns every table of the namespace; the second is t2 with /exp/s2.
  ASSERT_TRUE(get_hbase_snapshot_tables("act-b", "ns1", "", 2, tables));
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[1].snapshot_location_path, "/exp/s2");
  HBase_Backup_Set::Snapshot_Table one;
  ASSERT_TRUE(get_hbase_snapshot_table("act-b", "ns1", "t2", 1, 2, one));
  EXPECT_EQ(one.snapshot, "s2");

  std::uint32_t incarnation = 7, channels = 7;
  std::string uri;
  // The incarnation returned is 3, the seq of the HBase full set.
  ASSERT_TRUE(get_hadoop_incarnation("hbase", "incarnation", "m-4", pool_uuid(), 3, 2, incarnation, channels, uri));
  EXPECT_EQ(incarnation, 3u);
  EXPECT_EQ(channels, 2u);
  EXPECT_EQ(uri, "h/m-4/act-b");

  test_support::Log_Capture log;
  // An unknown namespace fails and leaves tables at its earlier two entries.
  EXPECT_FALSE(get_hbase_snapshot_tables("act-b", "ns9", "", 2, tables));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "results is empty")) << log.text();
  EXPECT_EQ(tables.size(), 2u);
  EXPECT_FALSE(get_hbase_snapshot_tables("act-b", "", "", 2, tables));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "hbase_namespace is empty")) << log.text();
  peer().clear_requests();
  // An empty set id is refused before any request reaches the peer.
  EXPECT_FALSE(get_hadoop_backup_sets("", "hbase", "restore", 2, rows));
  EXPECT_TRUE(peer().requests().empty());
  Hive_Backup_Set::Hive_Backup_File file;
  // Reading a Hive file from the HBase set fails with an error naming the set.
  EXPECT_FALSE(get_hive_backup_file("act-b", "sales", 0, 2, file));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to get hive backup file 'act-b'.")) << log.text();
}

// The catalog keeps only sets whose pieces are the files in the pool, and a
// set once.
TEST_F(Catalog, RefusedCommitsStoreNothing)
{
  Object meta = written_set("act-3", "m-3", 1, 2);
  File_Backup_Set wrong;
  ASSERT_TRUE(file_backup::build_file_catalog(meta, wrong));
  // The second piece is renamed to a file that was never written, so the peer refuses the commit.
  wrong.pieces[1].name = "m-3.1.9.cat";
  test_support::Log_Capture log;
  EXPECT_FALSE(hadoop::commit_backup_set(wrong, run("act-3", true)));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to write catalog to backupd.")) << log.text();

  ASSERT_TRUE(hadoop::commit_hdfs_set(meta, run("act-3", true), false));
  // The same set committed twice is refused the second time.
  EXPECT_FALSE(hadoop::commit_hdfs_set(meta, run("act-3", true), false));

  // The peer is set to fail the commit RPC, so act-4 is not stored.
  ASSERT_TRUE(peer().fail("rpc/catalog.commit", 1, 200));
  EXPECT_FALSE(hadoop::commit_hdfs_set(written_set("act-4", "m-3", 2, 1), run("act-4", true), false));

  std::size_t stored = 0;
  Value const state = peer().state();
  // Of the three attempts for m-3, only the first commit of act-3 remains in the peer's state.
  for (const Value& s : state.get_obj().at("sets").get_array())
    stored += s.get_obj().at("minor_resource_id").get_str() == "m-3";
  EXPECT_EQ(stored, 1u);
  // Commits travel as request bodies: the peer's log and ours never show them.
  EXPECT_FALSE(log.contains("m-3.1.1.mtf")) << log.text();
}

}  // namespace
