/*
 * Drives Beeline_Client against a fake peer, test_peers::Hive_Peers, that records every beeline
 * run as a JSON object holding argv, env, password handling, any statement file and the exit code.
 * One peer serves the whole suite, and SetUp resets it to three databases and a required password.
 * Each test opens a client with a direct record, runs operations, and compares the recorded runs
 * with the expected statements, command line and environment. The tests cover ZooKeeper retries,
 * the lasting HiveServer2 connect error, per-operation failure results, and names refused before
 * any beeline run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hadoop/hive_client/beeline/beeline_client.h"
#include "host/json/json_text.h"
#include "testing/hive/hive_peers.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

using hive::beeline::Beeline_Client;
using hive::beeline::XML_Line_Handler;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using Strings = std::vector<std::string>;

namespace {

// Every recorded run and every captured log is searched for this value to show that it never
// appears.
const char PASSWORD[] = "pw-Secret-42";
// std::map iterates in key order, which fixes the order of the pairs in the expected WITH clause.
const std::map<std::string, std::string> DUMP_OPTIONS = {{"hive.repl.dump.metadata.only", "true"},
                                                          {"hive.repl.include.external.tables", "false"}};

// Returns "" when the key is missing or not a string, so checks on absent fields compare against
// the empty string.
std::string str_at(const Object& o, const char* key)
{
  auto it = o.find(key);
  return it != o.end() && it->second.type() == json_spirit::str_type ? it->second.get_str() : std::string();
}

// at() throws if a run has no "argv", which fails the test loudly.
Strings argv_of(const Object& run)
{
  Strings out;
  for (const Value& v : run.at("argv").get_array())
    out.push_back(v.get_str());
  return out;
}

// The statement text of a run: the argument after "-e", or the statement
// file's content after "-f".
std::string sql_of(const Object& run)
{
  // "-e" in second-to-last place means an inline statement. Otherwise the recorded statement
  // file's content gets a "-f:" prefix so the cases can tell the two forms apart. The result is ""
  // when neither is present.
  Strings const argv = argv_of(run);
  if (argv.size() >= 2 && argv[argv.size() - 2] == "-e")
    return argv.back();
  auto it = run.find("sql_file");
  return it != run.end() ? "-f:" + str_at(it->second.get_obj(), "content") : std::string();
}

// One peer state for the suite; every test starts from the same metastore.
class Beeline : public ::testing::Test {
protected:
  // The peer is created once before the suite and destroyed after it. Per-test isolation comes
  // only from hive_->reset() in SetUp.
  static void SetUpTestSuite() { hive_ = std::make_unique<test_peers::Hive_Peers>(); }
  static void TearDownTestSuite() { hive_.reset(); }

  Beeline() : env_(hive_->hive_home()) {}

  void SetUp() override
  {
    // After the reset, sales has the tables orders and items, sales_eu has orders, and default has
    // none. Every login must give PASSWORD.
    hive_->reset();
    hive_->add_database("default", "hdfs://ns1/warehouse", {});
    hive_->add_database("sales", "hdfs://ns1/warehouse/sales.db", {"orders", "items"});
    hive_->add_database("sales_eu", "hdfs://ns1/warehouse/sales_eu.db", {"orders"});
    hive_->require_password(PASSWORD);
  }

  // flags 1 makes beeline run with --verbose=true and 0 with --verbose=false, as LoginVariants
  // shows. A retry_timeout of 0 means no run at all. A failed open is only recorded, and the
  // client is returned anyway.
  std::unique_ptr<Beeline_Client> opened(unsigned flags = 1, unsigned retry_timeout = 600)
  {
    auto client = std::make_unique<Beeline_Client>(flags, retry_timeout);
    EXPECT_TRUE(client->open(hive_test::direct_record("hive", PASSWORD)));
    return client;
  }

  // Replaces the peer's fault list for the runs that follow.
  void faults(const Array& list) { hive_->set_faults(list); }

  static std::unique_ptr<test_peers::Hive_Peers> hive_;
  hive_test::Agent_Env env_;
};

std::unique_ptr<test_peers::Hive_Peers> Beeline::hive_;

TEST_F(Beeline, EveryOperationSendsItsStatementsAndReadsTheAnswer)
{
  auto client = opened();
  std::string dir, last_id, location;
  Strings names;
  std::string const from = "5", to = "9";
  struct Case {
    const char* what;
    std::function<bool()> op;
    Strings statements;  // one per beeline run, in order
  };
  // The cases run in order and share state. repl_dump fills dir and last_id for repl_load;
  // set_database_repl changes the answer of the later is_database_enable_repl; repl_load creates
  // sales_copy, which drop_database removes.
  const Case cases[] = {
    {"version", [&] { return client->version() == "3.1.3 r4df4d75bf1e16fe0af75aad0b4179c34c07fc975"; },
     {"SELECT VERSION();"}},
    {"show_databases",
     [&] { return client->show_databases(names) && names == Strings{"default", "sales", "sales_eu"}; },
     {"SHOW DATABASES;"}},
    {"show_tables", [&] { return client->show_tables("sales", names) && names == Strings{"items", "orders"}; },
     {"USE `sales`; SHOW TABLES;"}},
    {"database_exists", [&] { return client->database_exists("sales"); }, {"SHOW DATABASES LIKE 'sales';"}},
    {"database_exists of a prefix", [&] { return !client->database_exists("sale"); },
     {"SHOW DATABASES LIKE 'sale';"}},
    {"describe_database",
     [&] { return client->describe_database("sales", location) && location == "hdfs://ns1/warehouse/sales.db"; },
     {"DESCRIBE DATABASE `sales`;"}},
    {"is_database_enable_repl before", [&] { return !client->is_database_enable_repl("sales"); },
     {"SHOW CREATE DATABASE `sales`;"}},
    {"set_database_repl with a quote in the policy", [&] { return client->set_database_repl("sales", "p'1\\x"); },
     {"ALTER DATABASE `sales` SET DBPROPERTIES ('repl.source.for'='p\\'1\\\\x'); SHOW CREATE DATABASE `sales`;"}},
    {"is_database_enable_repl after", [&] { return client->is_database_enable_repl("sales"); },
     {"SHOW CREATE DATABASE `sales`;"}},
    {"repl_dump", [&] { return client->repl_dump("sales", &from, &to, &DUMP_OPTIONS, dir, last_id) && last_id == "100"; },
     {"REPL DUMP `sales` FROM 5 TO 9 WITH ('hive.repl.dump.metadata.only'='true',"
      "'hive.repl.include.external.tables'='false');"}},
    {"repl_dump without FROM ignores TO, no options",
     [&] { return client->repl_dump("sales_eu", nullptr, &to, nullptr, dir, last_id) && last_id == "101"; },
     {"REPL DUMP `sales_eu`;"}},
    {"repl_load", [&] { return client->repl_load(dir, "sales_copy"); },
     {"REPL LOAD `sales_copy` FROM '" + dir + "';", "SHOW DATABASES LIKE 'sales_copy';"}},
    {"msck_repair", [&] { return client->msck_repair("sales"); },
     {"USE `sales`; SHOW TABLES;", "-f:MSCK REPAIR TABLE `sales`.`items`;\nMSCK REPAIR TABLE `sales`.`orders`;\n"}},
    {"drop_database", [&] { return client->drop_database("sales_copy"); },
     {"DROP DATABASE `sales_copy` cascade; SHOW DATABASES LIKE 'sales_copy';"}},
  };
  for (const Case& c : cases) {
    // Each case starts with empty peer logs, so invocations() holds only that case's runs.
    hive_->clear_logs();
    test_support::Log_Capture log;
    EXPECT_TRUE(c.op()) << c.what << "\n" << log.text();
    auto const runs = hive_->invocations();
    Strings sent;
    for (const Object& run : runs)
      sent.push_back(sql_of(run));
    // The dump directory is known only once repl_dump has run.
    Strings expected = c.statements;
    // The case array was built while dir was still empty, so the real dump directory is
    // substituted here.
    if (std::string(c.what) == "repl_load")
      expected[0] = "REPL LOAD `sales_copy` FROM '" + dir + "';";
    EXPECT_EQ(sent, expected) << c.what;
    for (const Object& run : runs) {
      Strings const argv = argv_of(run);
      EXPECT_EQ(argv.at(0), hive_->hive_home() + "/bin/beeline") << c.what;
      // argv[1..5] is the same for every run: URL, user and -w, followed by the password file's
      // path.
      Strings const head(argv.begin() + 1, argv.begin() + 6);
      EXPECT_EQ(head, (Strings{"-u", "jdbc:hive2://hs2.example.test:10000", "-n", "hive", "-w"})) << c.what;
      // The password file is a pipe: nothing of it is ever on disk.
      Object const pw = run.at("password").get_obj();
      EXPECT_EQ(str_at(pw, "given"), "file") << c.what;
      EXPECT_EQ(str_at(pw, "path"), "/dev/fd/3") << c.what;
      EXPECT_EQ(str_at(pw, "kind"), "pipe") << c.what;
      // Every run in these cases exits with 0.
      EXPECT_EQ(run.at("exit"), Value(0)) << c.what;
      Object const env = run.at("env").get_obj();
      std::string const path = str_at(env, "PATH");
      // PATH must contain no empty entry (no "::" and no leading or trailing ':') and must include
      // the Hive home's bin directory.
      EXPECT_EQ(path.find("::"), std::string::npos) << path;
      EXPECT_NE(path.back(), ':') << path;
      EXPECT_NE(path.front(), ':') << path;
      EXPECT_NE(path.find(hive_->hive_home() + "/bin"), std::string::npos) << path;
      EXPECT_EQ(str_at(env, "HIVE_HOME"), hive_->hive_home());
      EXPECT_EQ(str_at(env, "JAVA_HOME"), "/usr/lib/jvm/default-java");
      auto sql_file = run.find("sql_file");
      if (sql_file != run.end()) {
        // The statement file is created 0600 in a 0700 directory, and the failing stat shows it
        // was removed afterwards.
        EXPECT_EQ(str_at(sql_file->second.get_obj(), "mode"), "0600");
        EXPECT_EQ(str_at(sql_file->second.get_obj(), "dir_mode"), "0700");
        struct stat st;
        EXPECT_NE(::stat(str_at(sql_file->second.get_obj(), "path").c_str(), &st), 0) << "removed after the run";
      }
    }
    // The password is in no argument, environment or log line.
    for (const Object& run : runs)
      EXPECT_EQ(JSON_Dump(Value(run), false).str().find(PASSWORD), std::string::npos) << c.what;
    EXPECT_FALSE(log.contains(PASSWORD)) << c.what;
  }
  // The peer's state records both tables of sales as repaired, in sorted order.
  Array const repaired = hive_->state().at("repaired").get_array();
  EXPECT_EQ(repaired, (Array{Value("sales.items"), Value("sales.orders")}));
}

// beeline runs with the agent's environment, so what the operator set for
// the JVM, native libraries or a proxy reaches it. Outside MRS mode the
// client's homes and PATH are set over it; in MRS mode it is the agent's
// as it is. Either way PATH keeps only its absolute entries.
TEST_F(Beeline, BeelineGetsTheAgentsEnvironment)
{
  std::map<std::string, std::string> const agent = {
    {"HADOOP_OPTS", "-Dhadoop.security.logger=INFO,NullAppender"},
    {"HADOOP_CLIENT_OPTS", "-Xmx2g"},
    {"HIVE_OPTS", "--hiveconf hive.cli.print.header=false"},
    {"JAVA_TOOL_OPTIONS", "-Dfile.encoding=UTF-8"},
    {"LD_LIBRARY_PATH", "/opt/native/lib"},
    {"https_proxy", "http://proxy.example.test:3128"},
  };
  std::vector<std::unique_ptr<test_support::Scoped_Env>> set;
  for (const auto& v : agent)
    set.push_back(std::make_unique<test_support::Scoped_Env>(v.first.c_str(), v.second));
  // This PATH mixes an empty entry, relative entries ("." and "bin") and a trailing colon. The
  // expected PATH keeps only /usr/bin and /bin.
  test_support::Scoped_Env path("PATH", "/usr/bin::.:bin:/bin:");
  std::string const hive_home = hive_->hive_home();
  struct Case {
    const char* what;
    std::string mrs_home;
    std::map<std::string, std::string> child;  // besides `agent`
  };
  // Outside MRS mode JAVA_HOME is the constructor's /opt/jdk, and the Hadoop and Hive bin
  // directories are appended to PATH. In MRS mode JAVA_HOME keeps the value the first test also
  // sees.
  const Case cases[] = {
    {"outside MRS mode", "",
     {{"JAVA_HOME", "/opt/jdk"}, {"HIVE_HOME", hive_home},
      {"PATH", "/usr/bin:/bin:" + hive_home + "/../hadoop/bin:" + hive_home + "/bin"}}},
    {"MRS mode", "/opt/mrs-client",
     {{"JAVA_HOME", "/usr/lib/jvm/default-java"}, {"HIVE_HOME", hive_home}, {"PATH", "/usr/bin:/bin"}}},
  };
  for (const Case& c : cases) {
    hive_->clear_logs();
    // The client gets explicit homes. A non-empty fourth argument is what separates the MRS case
    // here.
    Beeline_Client client("/opt/jdk", hive_home + "/../hadoop", hive_home, c.mrs_home, 0, 600);
    ASSERT_TRUE(client.open(hive_test::direct_record("hive", PASSWORD))) << c.what;
    EXPECT_FALSE(client.version().empty()) << c.what;
    // version() makes exactly one beeline run.
    ASSERT_EQ(hive_->invocations().size(), 1u) << c.what;
    Object const env = hive_->invocations()[0].at("env").get_obj();
    std::map<std::string, std::string> expected = agent;
    expected.insert(c.child.begin(), c.child.end());
    for (const auto& v : expected)
      EXPECT_EQ(str_at(env, v.first.c_str()), v.second) << c.what << ": " << v.first;
  }
}

TEST_F(Beeline, HostileNamesAndValuesAreRefusedBeforeBeelineStarts)
{
  auto client = opened();
  std::string dir, last_id, location;
  Strings names;
  std::string const not_a_number = "5; DROP DATABASE sales";
  std::map<std::string, std::string> const hostile_option = {{"a", "b'); DROP DATABASE sales; --"}};
  // The names are a backquote injection, a space, a newline and non-ASCII letters. Each must be
  // refused by all nine operations.
  for (const std::string bad : {"sales`; DROP DATABASE sales_eu; --", "a b", "sales\nDROP", "d\xc3\xa9j\xc3\xa0"}) {
    test_support::Log_Capture log;
    EXPECT_FALSE(client->show_tables(bad, names)) << bad;
    EXPECT_FALSE(client->database_exists(bad)) << bad;
    EXPECT_FALSE(client->describe_database(bad, location)) << bad;
    EXPECT_FALSE(client->drop_database(bad)) << bad;
    EXPECT_FALSE(client->is_database_enable_repl(bad)) << bad;
    EXPECT_FALSE(client->set_database_repl(bad, "p")) << bad;
    EXPECT_FALSE(client->repl_dump(bad, nullptr, nullptr, nullptr, dir, last_id)) << bad;
    EXPECT_FALSE(client->repl_load("hdfs://ns1/x", bad)) << bad;
    EXPECT_FALSE(client->msck_repair(bad)) << bad;
    // Each of the nine calls logs the refusal once, so the count is exactly 9 per name.
    EXPECT_EQ(log.count("Refused to build HiveQL"), 9u) << log.text();
  }
  // A non-numeric FROM, an option value holding a quote, a location holding a quote, and a policy
  // holding a newline are refused. A quote in a policy is escaped instead, as the first test
  // shows.
  EXPECT_FALSE(client->repl_dump("sales", &not_a_number, nullptr, nullptr, dir, last_id));
  EXPECT_FALSE(client->repl_dump("sales", nullptr, nullptr, &hostile_option, dir, last_id));
  EXPECT_FALSE(client->repl_load("hdfs://ns1/x'; DROP DATABASE sales; --", "t"));
  EXPECT_FALSE(client->set_database_repl("sales", "p\nq"));
  // Every refusal happens before beeline starts, so the peer saw no run.
  EXPECT_TRUE(hive_->invocations().empty());

  // A table name Hive reports is checked too before a repair file is made.
  hive_->add_database("odd", "hdfs://ns1/warehouse/odd.db", {"fine", "bad`; DROP DATABASE sales"});
  EXPECT_FALSE(client->msck_repair("odd"));
  // The table listing ran once, then the bad table name stopped the repair before its statement
  // file was made.
  EXPECT_EQ(hive_->invocations().size(), 1u) << "only the table listing ran";
}

TEST_F(Beeline, ZooKeeperErrorsAreRetriedWithBackOff)
{
  // Real beeline prints the error on stderr; the stdout form is read too.
  for (const char* kind : {"zk", "zk_stdout"}) {
    hive_->clear_logs();
    // The first two runs fail with a ZooKeeper error, so the call succeeds on the third, after
    // waits of 1 and then 2 seconds.
    faults(Array{Object{{"fault", kind}, {"times", 2}}});
    auto client = opened();
    test_support::Log_Capture log;
    Strings names;
    EXPECT_TRUE(client->show_databases(names)) << kind;
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(hive_->invocations().size(), 3u) << kind;
    EXPECT_EQ(log.count("Got Zookeeper Exception, try again in "), 2u) << log.text();
    EXPECT_TRUE(log.contains(LM_INFO, "try again in 1 seconds")) << log.text();
    EXPECT_TRUE(log.contains(LM_INFO, "try again in 2 seconds")) << log.text();
  }

  // Every attempt failing ends once the waits reach the budget.
  hive_->clear_logs();
  // Without "times" every run fails. The retries stop once the waits reach the 600-second budget,
  // and err() stays E_OK, so an exhausted ZooKeeper retry is not the connect error.
  faults(Array{Object{{"fault", "zk"}}});
  auto client = opened(1, 600);
  test_support::Log_Capture log;
  EXPECT_EQ(client->version(), "");
  EXPECT_GT(hive_->invocations().size(), 2u);
  EXPECT_TRUE(log.contains(LM_ERROR, "The retrial execution of SQL 'SELECT VERSION();' has failed due to exceeding "
                                     "the retry timeout for 600 seconds.\n"))
    << log.text();
  EXPECT_EQ(client->err(), XML_Line_Handler::Error::E_OK);

  // No budget, no run.
  hive_->clear_logs();
  // With a budget of 0, version() returns "" without starting beeline.
  auto none = opened(1, 0);
  EXPECT_EQ(none->version(), "");
  EXPECT_TRUE(hive_->invocations().empty());
}

TEST_F(Beeline, UnreachableHiveServerStopsAtOnceAndIsRemembered)
{
  faults(Array{Object{{"fault", "hs2"}, {"times", 1}}});
  auto client = opened();
  test_support::Log_Capture log;
  std::string location;
  EXPECT_FALSE(client->describe_database("sales", location));
  // A HiveServer2 connect failure is not retried: one run, and err() is set.
  EXPECT_EQ(hive_->invocations().size(), 1u);
  EXPECT_EQ(client->err(), XML_Line_Handler::Error::E_HIVESERVER_CONNECT);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to connect to HiveServer2.\n")) << log.text();
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to execute 'DESCRIBE DATABASE `sales`;' by beeline.\n")) << log.text();
  // The server is back; the error stays for the life of the client.
  EXPECT_TRUE(client->describe_database("sales", location));
  // err() stays set even after later calls succeed.
  EXPECT_EQ(client->err(), XML_Line_Handler::Error::E_HIVESERVER_CONNECT);

  // Also when the same run reported a ZooKeeper error first.
  hive_->clear_logs();
  faults(Array{Object{{"fault", "hs2"}}});
  auto other = opened();
  EXPECT_EQ(other->version(), "");
  // A permanent hs2 fault still allows only one run, with no ZooKeeper-style retries.
  EXPECT_EQ(hive_->invocations().size(), 1u);
}

TEST_F(Beeline, FailuresAreClassifiedPerOperation)
{
  std::string dir, last_id, location;
  Strings names;
  struct Case {
    const char* what;
    Array faults;
    std::function<bool(Beeline_Client&)> op;
  };
  const Case cases[] = {
    {"unknown database: an Error line and no XML", {}, [&](Beeline_Client& c) {
       return c.describe_database("nosuch", location); }},
    {"no XML at all", {Object{{"fault", "noxml"}}}, [&](Beeline_Client& c) { return c.show_databases(names); }},
    {"REPL DUMP without last_repl_id", {Object{{"fault", "drop_column"}, {"column", "last_repl_id"}}},
     [&](Beeline_Client& c) { return c.repl_dump("sales", nullptr, nullptr, &DUMP_OPTIONS, dir, last_id); }},
    {"REPL LOAD exits non-zero", {Object{{"fault", "exit"}, {"exit", 3}, {"match", "REPL LOAD"}}},
     [&](Beeline_Client& c) {
       return c.repl_dump("sales", nullptr, nullptr, nullptr, dir, last_id) && c.repl_load(dir, "copy"); }},
    {"REPL LOAD reports an error", {Object{{"fault", "error"}, {"match", "REPL LOAD"}}},
     [&](Beeline_Client& c) {
       return c.repl_dump("sales", nullptr, nullptr, nullptr, dir, last_id) && c.repl_load(dir, "copy"); }},
    {"repair exits non-zero", {Object{{"fault", "exit"}, {"exit", 2}, {"match", "MSCK"}}},
     [&](Beeline_Client& c) { return c.msck_repair("sales"); }},
    {"repair reports an error", {Object{{"fault", "error"}, {"match", "MSCK"}}},
     [&](Beeline_Client& c) { return c.msck_repair("sales"); }},
    {"policy statement exits non-zero", {Object{{"fault", "exit"}, {"exit", 1}, {"match", "ALTER"}}},
     [&](Beeline_Client& c) { return c.set_database_repl("sales", "p1"); }},
    {"ALTER had no effect and another policy is in place",
     {Object{{"fault", "skip"}, {"statement", "ALTER"}, {"match", "ALTER"}}},
     [&](Beeline_Client& c) { return c.set_database_repl("sales_eu", "p1"); }},
    {"clearing leaves a policy in place", {Object{{"fault", "skip"}, {"statement", "ALTER"}, {"match", "ALTER"}}},
     [&](Beeline_Client& c) { return c.set_database_repl("sales_eu", ""); }},
  };
  for (const Case& c : cases) {
    // Calling SetUp by hand resets the peer for each case. sales_eu is then re-added carrying the
    // policy "other".
    SetUp();
    hive_->add_database("sales_eu", "hdfs://ns1/warehouse/sales_eu.db", {"orders"}, {{"repl.source.for", "other"}});
    faults(c.faults);
    auto client = opened();
    test_support::Log_Capture log;
    EXPECT_FALSE(c.op(*client)) << c.what << "\n" << log.text();
    // Each of these failures returns false without changing err(), unlike the HiveServer2 connect
    // error.
    EXPECT_EQ(client->err(), XML_Line_Handler::Error::E_OK) << c.what;
  }

  // The same policy statements succeed when the policy is really in place.
  SetUp();
  auto client = opened();
  // Setting and then clearing succeed when the ALTER takes effect, and afterwards no policy is
  // reported.
  EXPECT_TRUE(client->set_database_repl("sales", "p1"));
  EXPECT_TRUE(client->set_database_repl("sales", ""));
  EXPECT_FALSE(client->is_database_enable_repl("sales"));
}

TEST_F(Beeline, LoginVariants)
{
  // No password: no password file; quiet flags unchanged. Without a user
  // the password is not passed at all, and the peer refuses the login.
  hive_->require_password("");
  Beeline_Client no_password(0, 600);
  ASSERT_TRUE(no_password.open(hive_test::direct_record("hive", "")));
  EXPECT_EQ(no_password.version().substr(0, 5), "3.1.3");
  Strings argv = argv_of(hive_->invocations().back());
  // Without a password no -w is passed, and flags 0 gives --verbose=false.
  EXPECT_EQ(Strings(argv.begin() + 1, argv.end()),
            (Strings{"-u", "jdbc:hive2://hs2.example.test:10000", "-n", "hive", "--outputformat=xmlattr",
                     "--silent=true", "--verbose=false", "-e", "SELECT VERSION();"}));

  hive_->require_password(PASSWORD);
  Beeline_Client no_user(1, 600);
  ASSERT_TRUE(no_user.open(hive_test::direct_record("", PASSWORD)));
  EXPECT_EQ(no_user.version(), "");
  argv = argv_of(hive_->invocations().back());
  // With no user, neither -n nor -w is passed, the peer refuses the login, and version() returns
  // "".
  EXPECT_EQ(Strings(argv.begin() + 1, argv.end()),
            (Strings{"-u", "jdbc:hive2://hs2.example.test:10000", "--outputformat=xmlattr", "--silent=true",
                     "--verbose=true", "-e", "SELECT VERSION();"}));

  // A wrong password is a failed login, not a retry.
  Beeline_Client wrong(1, 600);
  ASSERT_TRUE(wrong.open(hive_test::direct_record("hive", "not-it")));
  hive_->clear_logs();
  EXPECT_EQ(wrong.version(), "");
  // A wrong password fails after one run and is not retried.
  EXPECT_EQ(hive_->invocations().size(), 1u);
}

}  // namespace
