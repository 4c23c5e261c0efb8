// The shell client against the `hbase` stand-in: the argv, environment and
// statements each operation sends (read back from the peer's invocation
// log), how it reads the answers, and what the peer holds afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "hadoop/hbase_client/shell_client.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// The wall clock in milliseconds, read once the writes so far are in the
// past: a later write is stamped after the value returned.
long long ms_after_the_last_write()
{
  // The sleep moves the reading past the millisecond of the last write, so the window edges
  // returned never share a stamp with a write on either side.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
    .count();
}

class HBase_Shell_Client_Test : public ::testing::Test {
protected:
  // PATH holds an empty element in the middle and one at the end, so a test can check that the
  // child's search path drops them.
  HBase_Shell_Client_Test() : path_("PATH", "/usr/bin::/bin:") {}

  // Builds a client for the peer's installation. The std::map keeps props in key order, which is
  // the order the -D options appear in, and a non-empty conf_dir reaches the child as
  // HBASE_CONF_DIR.
  hbase::shell::Client client(std::map<std::string, std::string> props = {}, std::string conf_dir = "")
  {
    return hbase::shell::Client(peer_.java_home(), peer_.hadoop_home(), peer_.home(), std::move(conf_dir),
                                std::move(props), 1);
  }

  // argv after the program, and stdin, of the one run since the last call.
  std::pair<Array, std::string> last_run()
  {
    // Reading and then clearing the log means each call sees only the runs made since the previous
    // call.
    std::vector<Object> runs = peer_.invocations();
    peer_.clear_invocations();
    // A run count other than one comes back as an argv holding just the count, which matches no
    // expected argv and shows the count in the failure message.
    if (runs.size() != 1)
      return {Array{Value(static_cast<int>(runs.size()))}, ""};
    return {runs[0].at("argv").get_array(), runs[0].at("stdin").get_str()};
  }

  test_support::Scoped_Env path_;
  // Declared after path_, so the peer is built with the altered PATH in place and destroyed before
  // that PATH is restored.
  test_peers::HBase_Peer peer_;
};

TEST_F(HBase_Shell_Client_Test, EachOperationSendsItsStatementsAndArguments)
{
  // Setup goes through the peer's own shell, and the log is then cleared so the first case sees
  // only its own run.
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; create 't0', 'cf'; "
                        "put 'ns1:t1', 'r1', 'cf:a', 'v1'"),
            0);
  peer_.clear_invocations();
  hbase::shell::Client c = client({{"b", "2"}, {"a", "1"}});
  // Shell operations run the shell with -n and the properties as sorted -D options. The tool
  // operations below start a Java class directly and carry no properties.
  Array const shell_argv{"shell", "-n", "-Da=1", "-Db=2"};
  // Each case runs one operation and compares the argv after the program and the text sent on
  // stdin. Statements quote names in single quotes, qualify tables as namespace:table and leave
  // names in the empty namespace bare. Several statements are each ended by a semicolon and share
  // one newline. Import adds -chuser, -chgroup, -chmod and -mappers only for given values, so 0
  // and -1 add none. Replay names its job replay_ns1_t1 from namespace and table.
  struct Case {
    const char* name;
    std::function<bool()> run;
    Array argv;
    std::string stdin_text;
  } const cases[] = {
    {"list", [&] { return c.list_table("").has_value(); }, shell_argv, "list\n"},
    {"list ns", [&] { return c.list_table("ns1").has_value(); }, shell_argv, "list_namespace_tables 'ns1'\n"},
    {"namespaces", [&] { return c.list_namespace().has_value(); }, shell_argv, "list_namespace\n"},
    {"snapshot", [&] { return c.create_snapshot("ns1", "t1", "s1"); }, shell_argv, "snapshot 'ns1:t1', 's1'\n"},
    {"snapshots", [&] { return c.list_table_snapshot("ns1", "t1").has_value(); }, shell_argv,
     "list_table_snapshots 'ns1:t1'\n"},
    {"clone", [&] { return c.clone_snapshot("s1", "", "t9"); }, shell_argv, "clone_snapshot 's1', 't9'\n"},
    {"disable", [&] { return c.disable_table("", "t9"); }, shell_argv, "disable 't9'\n"},
    {"enable", [&] { return c.enable_table("ns1", "t1"); }, shell_argv, "enable 'ns1:t1'\n"},
    {"drop", [&] { return c.drop_table("", "t9"); }, shell_argv, "drop 't9'\n"},
    {"namespaces made", [&] { return c.create_namespace({"a", "b"}); }, shell_argv,
     "create_namespace 'a';create_namespace 'b';\n"},
    {"roll with flush", [&] { return c.wal_roll({"rs1.example,16020,1700000000000"}, true); }, shell_argv,
     "flush 'rs1.example,16020,1700000000000';wal_roll 'rs1.example,16020,1700000000000';\n"},
    {"roll", [&] { return c.wal_roll({"rs1.example,16020,1700000000000"}, false); }, shell_argv,
     "wal_roll 'rs1.example,16020,1700000000000';\n"},
    {"export", [&] { return c.export_snapshot("s1", "hdfs://nn1:8020/backup/x"); },
     Array{"org.apache.hadoop.hbase.snapshot.ExportSnapshot", "-snapshot", "s1", "-overwrite", "-copy-to",
           "hdfs://nn1:8020/backup/x"},
     ""},
    {"export viewfs", [&] { return c.export_snapshot("s1", "viewfs://cluster/backup/v"); },
     Array{"org.apache.hadoop.hbase.snapshot.ExportSnapshot", "-snapshot", "s1", "-overwrite", "-copy-to",
           "viewfs://cluster/backup/v"},
     ""},
    {"import viewfs", [&] { return c.import_snapshot("s1", "viewfs://cluster/backup/v", "/hbase", "", "", 0, 0); },
     Array{"org.apache.hadoop.hbase.snapshot.ExportSnapshot", "-snapshot", "s1", "-overwrite", "-copy-from",
           "viewfs://cluster/backup/v", "-copy-to", "/hbase"},
     ""},
    {"import bare", [&] { return c.import_snapshot("s1", "/backup/x", "/hbase", "", "", -1, -1); },
     Array{"org.apache.hadoop.hbase.snapshot.ExportSnapshot", "-snapshot", "s1", "-overwrite", "-copy-from",
           "/backup/x", "-copy-to", "/hbase"},
     ""},
    {"import with options", [&] { return c.import_snapshot("s1", "/backup/x", "/hbase", "hbase", "hadoop", 755, 4); },
     Array{"org.apache.hadoop.hbase.snapshot.ExportSnapshot", "-snapshot", "s1", "-overwrite", "-copy-from",
           "/backup/x", "-copy-to", "/hbase", "-chuser", "hbase", "-chgroup", "hadoop", "-chmod", "755", "-mappers",
           "4"},
     ""},
    {"replay", [&] { return c.replay_wal_log("/hbase/oldWALs", "/e/ns1/t1", "ns1", "t1", 5, 9, "local"); },
     Array{"org.apache.hadoop.hbase.mapreduce.WALPlayer", "-Dwal.input.ignore.missing.files=true",
           "-Dmapreduce.framework.name=local", "-Dmapreduce.map.speculative=false",
           "-Dmapreduce.reduce.speculative=false", "-Dwal.bulk.output=/e/ns1/t1", "-Dmapreduce.job.name=replay_ns1_t1",
           "-Dwal.start.time=5", "-Dwal.end.time=9", "/hbase/oldWALs", "ns1:t1"},
     ""},
    {"bulk load", [&] { return c.load_incremental_hfiles("/e/ns1/t1", "ns1", "t1"); },
     Array{"org.apache.hadoop.hbase.tool.LoadIncrementalHFiles", "/e/ns1/t1", "ns1:t1"}, ""},
    {"delete snapshot", [&] { return c.delete_snapshot("s1"); }, shell_argv, "delete_snapshot 's1'\n"},
  };
  // Cases run in order and share the peer's state. The snapshot s1 made by one case is listed,
  // cloned, exported and finally deleted by later ones, and t9 is cloned, disabled and dropped in
  // turn.
  for (const Case& k : cases) {
    EXPECT_TRUE(k.run()) << k.name;
    auto run = last_run();
    EXPECT_EQ(run.first, k.argv) << k.name;
    EXPECT_EQ(run.second, k.stdin_text) << k.name;
  }
}

TEST_F(HBase_Shell_Client_Test, TheChildGetsTheHomesAndASearchPathWithoutEmptyElements)
{
  // Both variables are set in the test's own environment. The ticket cache passes through to the
  // child, while HBASE_CONF_DIR is removed unless the client was built with a conf directory, as
  // the second run shows.
  test_support::Scoped_Env conf_dir("HBASE_CONF_DIR", "/servant/own/conf");
  test_support::Scoped_Env ticket("KRB5CCNAME", "FILE:/servant/own/ticket");
  ASSERT_TRUE(client().list_namespace().has_value());
  Object env = peer_.invocations().at(0).at("env").get_obj();
  // The servant's own environment, its ticket cache included, is inherited.
  EXPECT_EQ(env.at("KRB5CCNAME"), Value("FILE:/servant/own/ticket"));
  // Empty elements are dropped, and the Hadoop and then the HBase bin directories are appended.
  EXPECT_EQ(env.at("PATH"), Value("/usr/bin:/bin:" + peer_.hadoop_home() + "/bin:" + peer_.home() + "/bin"));
  EXPECT_EQ(env.at("JAVA_HOME"), Value(peer_.java_home()));
  EXPECT_EQ(env.at("HADOOP_HOME"), Value(peer_.hadoop_home()));
  EXPECT_EQ(env.at("HBASE_HOME"), Value(peer_.home()));
  EXPECT_EQ(env.count("HBASE_CONF_DIR"), 0u);
  peer_.clear_invocations();

  ASSERT_TRUE(client({}, "/etc/hbase/conf").list_namespace().has_value());
  EXPECT_EQ(peer_.invocations().at(0).at("env").get_obj().at("HBASE_CONF_DIR"), Value("/etc/hbase/conf"));
}

TEST_F(HBase_Shell_Client_Test, ListingsReadOnlyTheResultTable)
{
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; create 'ns1:t2', 'cf'; create 't0', 'cf'"),
            0);
  hbase::shell::Client c = client();
  // Only the rows of the shell's result table are returned, so the banner and timing lines never
  // appear as names.
  EXPECT_EQ(c.list_namespace(), (std::vector<std::string>{"default", "hbase", "ns1"}));
  EXPECT_EQ(c.list_table(""), (std::vector<std::string>{"ns1:t1", "ns1:t2", "t0"}));
  EXPECT_EQ(c.list_table("ns1"), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(c.list_table("nsx"), std::nullopt);  // the shell fails on an unknown namespace

  EXPECT_EQ(c.list_table_snapshot("ns1", "t1"), std::nullopt);  // no snapshot: no listing
  ASSERT_TRUE(c.create_snapshot("ns1", "t1", "s1"));
  auto snaps = c.list_table_snapshot("ns1", "t1");
  ASSERT_TRUE(snaps.has_value());
  ASSERT_EQ(snaps->size(), 1u);
  EXPECT_EQ((*snaps)[0].snapshot, "s1");
  EXPECT_EQ((*snaps)[0].namespace_table, "ns1:t1");
  // The creation time depends on when the snapshot was taken, so it is only checked for being
  // non-empty.
  EXPECT_FALSE((*snaps)[0].create_time.empty());
}

TEST_F(HBase_Shell_Client_Test, OlderReleasesFootersEndTheTableToo)
{
  test_peers::HBase_Peer::Options o;
  // In this format the row-count line also carries the timing, and it must still end the table.
  o.format = "1.x";
  test_peers::HBase_Peer old(o);
  ASSERT_EQ(old.shell("create 't0', 'cf'"), 0);
  hbase::shell::Client c(old.java_home(), old.hadoop_home(), old.home(), "", {}, 0);
  EXPECT_EQ(c.list_table(""), std::vector<std::string>{"t0"});
}

TEST_F(HBase_Shell_Client_Test, HostileArgumentsStartNoProcess)
{
  hbase::shell::Client c = client();
  // Each of these arguments carries a quote, a line break, a space, a leading dash or a . or ..
  // step that would change the statement or the command line. Every one is refused before a child
  // starts, which the last expectation confirms through the empty invocation log.
  EXPECT_FALSE(c.list_table("ns'; exit 0; '").has_value());
  EXPECT_FALSE(c.create_snapshot("ns1", "t1", "s1', 'x"));
  EXPECT_FALSE(c.drop_table("default", "t1\nlist"));
  EXPECT_FALSE(c.delete_snapshot("-x"));
  EXPECT_FALSE(c.create_namespace({"ok", "bad ns"}));
  // A list with one bad name is refused whole, so no namespace is created in part, and an empty
  // list is refused too.
  EXPECT_FALSE(c.create_namespace({}));
  EXPECT_FALSE(c.wal_roll({"rs1,16020,1';system('id');'"}, false));
  // A .. step is refused in a bare path here and inside a viewfs URI below.
  EXPECT_FALSE(c.export_snapshot("s1", "/backup/../etc"));
  // A source starting with a dash would read as an option on the tool's command line.
  EXPECT_FALSE(c.import_snapshot("s1", "-Dx=y", "/hbase", "", "", 0, 0));
  EXPECT_FALSE(c.import_snapshot("s1", "/backup/x", "", "", "", 0, 0));
  EXPECT_FALSE(c.import_snapshot("s1", "/backup/x", "/hbase", "-x", "", 0, 0));
  // Owner and group names with whitespace or a leading dash are refused.
  EXPECT_FALSE(c.import_snapshot("s1", "/backup/x", "/hbase", "hbase -chmod", "", 0, 0));
  EXPECT_FALSE(c.import_snapshot("s1", "/backup/x", "/hbase", "", "hadoop\n", 0, 0));
  EXPECT_FALSE(c.import_snapshot("s1", "/backup/x y", "/hbase", "", "", 0, 0));
  EXPECT_FALSE(c.export_snapshot("s1", "viewfs://cluster/a/../b"));
  EXPECT_FALSE(c.replay_wal_log("/w", "/o", "ns1", "t1", 0, 1, "local -Dx"));
  EXPECT_FALSE(c.load_incremental_hfiles("relative/dir", "ns1", "t1"));
  // HBase's own namespace is never a target.
  EXPECT_FALSE(c.clone_snapshot("s1", "hbase", "t9"));
  EXPECT_FALSE(c.create_namespace({"hbase"}));
  EXPECT_FALSE(c.disable_table("hbase", "meta"));
  EXPECT_FALSE(c.drop_table("hbase", "meta"));
  EXPECT_FALSE(c.load_incremental_hfiles("/e/ns1/t1", "hbase", "acl"));
  // A key holding = would change where the -D option splits key from value.
  EXPECT_FALSE(client({{"a=b", "1"}}).list_namespace().has_value());
  // An empty Hadoop home is refused before any run.
  hbase::shell::Client no_hadoop(peer_.java_home(), "", peer_.home(), "", {}, 1);
  EXPECT_FALSE(no_hadoop.list_namespace().has_value());
  EXPECT_TRUE(peer_.invocations().empty());
}

TEST_F(HBase_Shell_Client_Test, SecretPropertiesReachTheChildButNotTheLog)
{
  test_support::Log_Capture log;
  ASSERT_TRUE(client({{"hbase.ssl.keystore.password", "s3cret"}, {"hbase.client.retries.number", "3"}})
                .list_namespace()
                .has_value());
  // Properties reach the child in key order, the secret one included; only the log leaves its
  // value out.
  EXPECT_EQ(peer_.invocations().at(0).at("argv").get_array().at(2), Value("-Dhbase.client.retries.number=3"));
  EXPECT_EQ(peer_.invocations().at(0).at("argv").get_array().at(3), Value("-Dhbase.ssl.keystore.password=s3cret"));
  EXPECT_TRUE(log.contains("-Dhbase.client.retries.number=3"));
  EXPECT_FALSE(log.contains("s3cret"));
}

TEST_F(HBase_Shell_Client_Test, ShellFailuresAreFailures)
{
  hbase::shell::Client c = client();
  ASSERT_EQ(peer_.shell("create 't1', 'cf'"), 0);
  EXPECT_FALSE(c.drop_table("", "t1"));  // enabled: the shell refuses
  EXPECT_TRUE(c.disable_table("", "t1"));
  // The injected failure makes the next drop fail, and the retry that follows, with nothing
  // injected, succeeds.
  peer_.fail("drop", "injected");
  EXPECT_FALSE(c.drop_table("", "t1"));
  EXPECT_TRUE(c.drop_table("", "t1"));
  EXPECT_FALSE(c.wal_roll({"rs9.example,16020,1"}, false));  // unknown server
  // Deleting a snapshot that does not exist fails.
  EXPECT_FALSE(c.delete_snapshot("nosuch"));
}

TEST_F(HBase_Shell_Client_Test, WalRollArchivesTheActiveWalUnderItsRealName)
{
  ASSERT_EQ(peer_.shell("create 't1', 'cf'; put 't1', 'r1', 'cf:a', 'v1'"), 0);
  std::string const server = "rs1.example,16020,1700000000000";
  // The active WAL lives in a directory named after the server, under a file name in which the
  // server's commas appear as %2C.
  std::string const wal = "/hbase/WALs/" + server + "/rs1.example%2C16020%2C1700000000000.1700000000001";
  ASSERT_TRUE(peer_.exists(wal));
  // With flush set, a flush precedes the roll. The old WAL must then be gone from WALs and present
  // under oldWALs with the same name, holding the put of r1.
  ASSERT_TRUE(client().wal_roll({server}, true));
  EXPECT_FALSE(peer_.exists(wal));
  std::ifstream archived(peer_.local("/hbase/oldWALs/rs1.example%2C16020%2C1700000000000.1700000000001"));
  std::string line;
  ASSERT_TRUE(std::getline(archived, line));
  EXPECT_NE(line.find("\"row\": \"r1\""), std::string::npos) << line;
}

TEST_F(HBase_Shell_Client_Test, ReplayKeepsTheWindowAndBulkLoadMergesIt)
{
  // The window is on when each edit was written; the cells' own
  // timestamps, set by the writer, all lie long before it.
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; create 'ns1:t2', 'cf';"
                        "put 'ns1:t1', 'r1', 'cf:a', 'early', 100"),
            0);
  // start and end bracket the second batch, so the first put and the last put are written outside
  // the window.
  long long const start = ms_after_the_last_write();
  ASSERT_EQ(peer_.shell("put 'ns1:t1', 'r2', 'cf:a', 'in', 200; put 'ns1:t2', 'r3', 'cf:a', 'other', 200;"
                        "delete 'ns1:t1', 'r1', 'cf:a', 250"),
            0);
  long long const end = ms_after_the_last_write();
  // This sleep keeps the last put from sharing end's millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(peer_.shell("put 'ns1:t1', 'r4', 'cf:a', 'late', 400"), 0);
  hbase::shell::Client c = client();
  // The roll moves the written edits into oldWALs, where the replay reads them.
  ASSERT_TRUE(c.wal_roll({"rs1.example,16020,1700000000000"}, false));
  // Only ns1:t1 edits written inside the window are kept: the put of r2 and the delete of r1. The
  // put of r3 belongs to ns1:t2.
  ASSERT_TRUE(c.replay_wal_log("/hbase/oldWALs", "/out/ns1/t1", "ns1", "t1", start, end, "local"));
  // A window of 1000 to 2000 ms after the epoch holds no edit, because every write was stamped
  // with the current clock.
  ASSERT_TRUE(c.replay_wal_log("/hbase/oldWALs", "/out/ns1/none", "ns1", "t1", 1000, 2000, "local"));
  EXPECT_TRUE(peer_.exists("/out/ns1/none"));  // made even when nothing is kept

  ASSERT_EQ(peer_.shell("create 'ns1:t3', 'cf'"), 0);
  // The output replayed from t1 is loaded into the newly created table t3.
  ASSERT_TRUE(c.load_incremental_hfiles("/out/ns1/t1", "ns1", "t3"));
  Array const cells = peer_.cells("ns1:t3");
  // The two cells keep the timestamps their writers set, 200 for r2's put and 250 for r1's delete,
  // which shows with a null value. The puts at 100 and 400 were written outside the window.
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0], Value(Array{"r2", "cf:a", 200, "in"}));
  EXPECT_EQ(cells[1], Value(Array{"r1", "cf:a", 250, Value()}));

  test_support::Log_Capture log;
  EXPECT_TRUE(c.load_incremental_hfiles("/out/ns1/none", "ns1", "t3"));  // empty: the tool warns, exits 255
  EXPECT_TRUE(log.contains(LM_WARNING, "did not find any files to load"));
  // A directory that does not exist is a failure, not a skip.
  EXPECT_FALSE(c.load_incremental_hfiles("/out/missing", "ns1", "t3"));
  // With a tool failure injected, even the directory loaded above now fails.
  peer_.fail("LoadIncrementalHFiles", "injected");
  EXPECT_FALSE(c.load_incremental_hfiles("/out/ns1/t1", "ns1", "t3"));
}

}  // namespace
