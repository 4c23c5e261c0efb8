/*
 * Drives hive::Hive_Repl_Manager::handle_repl against a Hive peer that records each beeline
 * invocation and can inject faults matched on statement text. Each test resets the peer to three
 * databases and builds a request object from request(). That object holds the type, the connection
 * record from hive_test::direct_record, an empty env and logging off. The tests check both the
 * JSON result and the exact statements sent, read back from the recorded invocations. The dump
 * tests cover per-database failures that are still reported, the policy step, an empty list and a
 * lost HiveServer2 that stops the run. The remaining tests cover load, desc and requests refused
 * before beeline runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hadoop/common/hive/hive_repl_manager.h"
#include "testing/hive/hive_peers.h"
#include "tests/hadoop/hive_client/hive_client_test_env.h"
#include "tests/support/log_capture.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using Strings = std::vector<std::string>;

namespace {

// The peer is shared by the whole suite. SetUp resets it before adding the databases again, so
// each test starts from the same three.
class Repl_Manager : public ::testing::Test {
protected:
  // The peer must exist before any fixture is built, because the constructor dereferences hive_ to
  // get hive_home.
  static void SetUpTestSuite() { hive_ = std::make_unique<test_peers::Hive_Peers>(); }
  static void TearDownTestSuite() { hive_.reset(); }

  // env_ is built before mgr_ because members are constructed in declaration order.
  Repl_Manager() : env_(hive_->hive_home()) {}

  void SetUp() override
  {
    hive_->reset();
    // sales already carries repl.source.for, so a dump with a policy leaves it alone. The other
    // two have no such property and get the requested policy set first, as the statement list in
    // the first test shows.
    hive_->add_database("sales", "hdfs://ns1/warehouse/sales.db", {"orders", "items"}, {{"repl.source.for", "old"}});
    // bad_desc and bad_dump are the databases the tests make fail, at describe and at dump
    // respectively.
    hive_->add_database("bad_desc", "hdfs://ns1/warehouse/bad_desc.db", {"t"});
    hive_->add_database("bad_dump", "hdfs://ns1/warehouse/bad_dump.db", {"t1"});
  }

  static Object request(const char* type)
  {
    // With logging false, beeline is started with --verbose=false, which the first test checks at
    // argv index 7.
    return Object{{"type", type}, {"info", hive_test::direct_record().dump()}, {"env", Object()}, {"logging", false}};
  }

  static Object dump_request(const Strings& dbs, const std::string& policy)
  {
    Object r = request("dump");
    // Results come back in this order, which the tests rely on when they index results[0], [1] and
    // [2].
    r["databases"] = Array(dbs.begin(), dbs.end());
    r["replication_policy"] = policy;
    r["job_def_id"] = "job-1";
    return r;
  }

  // Takes the last argv element of each recorded invocation as its statement, in invocation order.
  static Strings statements()
  {
    Strings out;
    for (const Object& run : hive_->invocations()) {
      const Array& argv = run.at("argv").get_array();
      out.push_back(argv.back().get_str());
    }
    return out;
  }

  static std::unique_ptr<test_peers::Hive_Peers> hive_;
  hive_test::Agent_Env env_;
  hive::Hive_Repl_Manager mgr_;
};

// The static member stays null until SetUpTestSuite fills it.
std::unique_ptr<test_peers::Hive_Peers> Repl_Manager::hive_;

TEST_F(Repl_Manager, DumpReportsEveryRequestedDatabase)
{
  // DESCRIBE fails for bad_desc and REPL DUMP fails for bad_dump, so the three databases end in
  // success, a failed describe and a failed dump.
  hive_->set_faults(Array{Object{{"fault", "error"}, {"match", "DESCRIBE DATABASE `bad_desc`"}},
                          Object{{"fault", "error"}, {"match", "REPL DUMP `bad_dump`"}}});
  test_support::Log_Capture log;
  Value out;
  // The call returns true even though two databases failed; failures are reported per entry.
  ASSERT_TRUE(mgr_.handle_repl(dump_request({"sales", "bad_desc", "bad_dump"}, "pol"), out)) << log.text();
  ASSERT_EQ(out.type(), json_spirit::array_type);
  Array const& results = out.get_array();
  ASSERT_EQ(results.size(), 3u);

  Object sales = results[0].get_obj();
  std::string const dir = sales.at("dump_dir_path").get_str();
  EXPECT_EQ(dir.compare(0, 26, "hdfs://ns1/user/hive/repl/"), 0) << dir;
  EXPECT_EQ(sales, (Object{{"name", "sales"}, {"success", true}, {"dump_dir_path", dir}, {"last_repl_id", "100"},
                           {"origin_location_path", "/warehouse/sales.db"}, {"database_backup", false},
                           {"tables", Array{Value("items"), Value("orders")}}}));
  // A failed describe leaves every field empty except name and adds a reason.
  EXPECT_EQ(results[1].get_obj(),
            (Object{{"name", "bad_desc"}, {"success", false}, {"dump_dir_path", ""}, {"last_repl_id", ""},
                    {"origin_location_path", ""}, {"database_backup", false}, {"tables", Array()},
                    {"reason", "Failed to describe the database."}}));
  // A failed dump keeps what describe and SHOW TABLES found but clears dump_dir_path and
  // last_repl_id. This entry has no reason key.
  EXPECT_EQ(results[2].get_obj(),
            (Object{{"name", "bad_dump"}, {"success", false}, {"dump_dir_path", ""}, {"last_repl_id", ""},
                    {"origin_location_path", "/warehouse/bad_dump.db"}, {"database_backup", false},
                    {"tables", Array{Value("t1")}}}));

  // sales had a policy already; the others got the requested one first.
  EXPECT_EQ(statements(),
            (Strings{"SHOW CREATE DATABASE `sales`;", "DESCRIBE DATABASE `sales`;", "USE `sales`; SHOW TABLES;",
                     "REPL DUMP `sales` WITH ('hive.repl.dump.metadata.only'='true',"
                     "'hive.repl.include.external.tables'='false');",
                     "SHOW CREATE DATABASE `bad_desc`;",
                     "ALTER DATABASE `bad_desc` SET DBPROPERTIES ('repl.source.for'='pol'); SHOW CREATE DATABASE "
                     "`bad_desc`;",
                     "DESCRIBE DATABASE `bad_desc`;", "SHOW CREATE DATABASE `bad_dump`;",
                     "ALTER DATABASE `bad_dump` SET DBPROPERTIES ('repl.source.for'='pol'); SHOW CREATE DATABASE "
                     "`bad_dump`;",
                     "DESCRIBE DATABASE `bad_dump`;", "USE `bad_dump`; SHOW TABLES;",
                     "REPL DUMP `bad_dump` WITH ('hive.repl.dump.metadata.only'='true',"
                     "'hive.repl.include.external.tables'='false');"}));
  // The describe failure is logged at error level and names the database.
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to describe database 'bad_desc'.\n")) << log.text();
  // One progress line per database, each at its position counted from 0.
  for (const char* at : {"0/3", "1/3", "2/3"})
    EXPECT_EQ(log.count(std::string("REPL DUMP for Hive is currently at ") + at + ".\n"), 1u) << at << log.text();
  // Progress is logged before each database with its zero-based index, so 3/3 never appears.
  EXPECT_EQ(log.count("REPL DUMP for Hive is currently at 3/3"), 0u) << log.text();
  // Logging false: beeline ran without verbose output.
  EXPECT_EQ(hive_->invocations().front().at("argv").get_array().at(7), Value("--verbose=false"));
}

// Each database fails at a different step, so each reason string belongs to one step: setting the
// policy, listing tables, or reading the location as a URI.
TEST_F(Repl_Manager, DumpSkipsWithAReasonAndStopsWhenHiveServerIsGone)
{
  // The location of no_uri is not a URI, which produces its own reason.
  hive_->add_database("no_uri", "not a uri", {"t"});
  hive_->set_faults(Array{Object{{"fault", "error"}, {"match", "ALTER DATABASE `bad_desc`"}},
                          Object{{"fault", "error"}, {"match", "USE `bad_dump`"}}});
  Value out;
  ASSERT_TRUE(mgr_.handle_repl(dump_request({"bad_desc", "bad_dump", "no_uri", "sales"}, "pol"), out));
  Strings reasons;
  for (const Value& r : out.get_array())
    reasons.push_back(r.get_obj().at("success").get_bool() ? "ok" : r.get_obj().at("reason").get_str());
  EXPECT_EQ(reasons, (Strings{"Failed to set the replication policy.", "Failed to list the tables of the database.",
                              "The location of the database is not a URI.", "ok"}));

  // An empty policy never looks at the databases' settings.
  hive_->clear_logs();
  // Logs and faults are cleared so that the next statement list starts at this call.
  hive_->set_faults(Array());
  ASSERT_TRUE(mgr_.handle_repl(dump_request({"bad_desc"}, ""), out));
  EXPECT_EQ(statements().front(), "DESCRIBE DATABASE `bad_desc`;");

  // Nothing to dump: true and an empty array.
  ASSERT_TRUE(mgr_.handle_repl(dump_request({}, "pol"), out));
  EXPECT_EQ(out, Value(Array()));

  // HiveServer2 lost while describing the second database: false, with
  // what was done before.
  hive_->set_faults(Array{Object{{"fault", "hs2"}, {"match", "DESCRIBE DATABASE `bad_desc`"}}});
  test_support::Log_Capture log;
  // The hs2 fault on the second database makes the whole call return false. bad_dump is never
  // attempted.
  EXPECT_FALSE(mgr_.handle_repl(dump_request({"sales", "bad_desc", "bad_dump"}, ""), out));
  ASSERT_EQ(out.get_array().size(), 1u);
  EXPECT_EQ(out.get_array()[0].get_obj().at("name"), Value("sales"));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to open connection to the HS2 server.\n")) << log.text();
  // Two error lines are logged: one for the lost connection and one for the dump as a whole.
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to exec repl dump.\n")) << log.text();
}

TEST_F(Repl_Manager, LoadAndDescribe)
{
  Value out;
  // A dump first produces a real directory for the load to read from.
  ASSERT_TRUE(mgr_.handle_repl(dump_request({"sales"}, ""), out));
  std::string const dir = out.get_array()[0].get_obj().at("dump_dir_path").get_str();

  // Logs are cleared so that statements() shows only what the load sends.
  hive_->clear_logs();
  Object load = request("load");
  load["dir_path"] = dir;
  load["target_db_name"] = "restored";
  load["job_def_id"] = "job-2";
  load["post_rebuild_partitions"] = true;
  ASSERT_TRUE(mgr_.handle_repl(load, out));
  // A load result has the same shape as a dump entry, with name and paths empty. tables lists the
  // restored database after the load.
  EXPECT_EQ(out.get_obj(), (Object{{"name", ""}, {"success", true}, {"dump_dir_path", ""}, {"last_repl_id", ""},
                                   {"origin_location_path", ""}, {"database_backup", false},
                                   {"tables", Array{Value("items"), Value("orders")}}}));
  // The load is followed by a check that the target database exists and by a listing of its
  // tables.
  EXPECT_EQ(statements(), (Strings{"REPL LOAD `restored` FROM '" + dir + "';", "SHOW DATABASES LIKE 'restored';",
                                   "USE `restored`; SHOW TABLES;"}));

  // A failed load leaves the output alone.
  load["dir_path"] = "hdfs://ns1/user/hive/repl/none";
  test_support::Log_Capture log;
  // A non-empty value shows that a failed load writes nothing to out.
  Value untouched("before");
  EXPECT_FALSE(mgr_.handle_repl(load, untouched));
  EXPECT_EQ(untouched, Value("before"));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to exec repl load.\n"));

  Object desc = request("desc");
  desc["name"] = "restored";
  ASSERT_TRUE(mgr_.handle_repl(desc, out));
  // desc returns only the location, again without the filesystem prefix.
  EXPECT_EQ(out, Value(Object{{"location", "/warehouse/restored.db"}}));
  desc["name"] = "missing";
  // An unknown database makes desc return false and log an error.
  EXPECT_FALSE(mgr_.handle_repl(desc, out));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to exec desc.\n"));
}

// Each request here is refused before any beeline run: an unknown type, no type, a dump without
// its policy field, and a record with an empty host.
TEST_F(Repl_Manager, RefusedRequests)
{
  Value out;
  test_support::Log_Capture log;
  EXPECT_FALSE(mgr_.handle_repl(request("list"), out));
  EXPECT_TRUE(log.contains(LM_ERROR, "Unexpected repl type 'list'.\n"));
  Object no_type = request("dump");
  no_type.erase("type");
  EXPECT_FALSE(mgr_.handle_repl(no_type, out));
  // A missing type is logged at emergency level, unlike the other refusals, which are errors.
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "type is NULL")) << log.text();
  // A dump request without its policy does not load.
  Object no_policy = dump_request({"sales"}, "");
  // An empty policy is accepted, but a missing field makes parameter loading fail.
  no_policy.erase("replication_policy");
  EXPECT_FALSE(mgr_.handle_repl(no_policy, out));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load hive::Repl_Dump_Param: ")) << log.text();
  // A record without an address cannot connect.
  Object no_host = dump_request({"sales"}, "");
  no_host["info"].get_obj()["host"] = "";
  EXPECT_FALSE(mgr_.handle_repl(no_host, out));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to connect hive.\n"));
  // None of the four refusals reached beeline.
  EXPECT_TRUE(hive_->invocations().empty());
}

}  // namespace
