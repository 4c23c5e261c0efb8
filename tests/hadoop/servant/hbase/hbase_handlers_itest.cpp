// The HBase servant handlers in this process against the `hbase` stand-in:
// the frame's answers, each handler's reply or error, what ran, and what
// the peer holds afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "hadoop/hbase_client/shell_client.h"
#include "hadoop/servant/hbase/list_handler.h"
#include "hadoop/servant/hbase/snapshot_handlers.h"
#include "hadoop/servant/hbase/table_handlers.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;
using test_support::make_request;

namespace {

// Each test gets its own peer and a capture of the channel and the log; tests talk to handlers
// only through serve(), so every reply lands in channel_.
class HBase_Handlers : public ::testing::Test {
protected:
  // peer_ is declared before the three Scoped_Env members, so it is built first and its paths are
  // ready when they are read here. These variables point HBASE_HOME, JAVA_HOME and HADOOP_HOME at
  // the peer until the fixture is destroyed.
  HBase_Handlers()
    : home_("HBASE_HOME", peer_.home()), java_("JAVA_HOME", peer_.java_home()),
      hadoop_("HADOOP_HOME", peer_.hadoop_home())
  {
  }

  // Adds the "info" object that every handler's load step requires to a test's own fields. own is
  // taken by value, so a caller's literal is not changed.
  static Object params(Object own)
  {
    own["info"] = Object{{"uuid", "hb-1"}, {"cluster_uuid", "c-1"}};
    return own;
  }

  // Serves one request; the handler's return value.
  int serve(JSON_RPC_Handler& h, const Value& p)
  {
    // Drops what the previous request left in the capture, so result(), error_message() and
    // error_code() describe only this request.
    channel_.clear();
    return h.handle_object(channel_.weak(), make_request("m", p));
  }

  // Counts the tool runs the peer recorded. Tests compare this count to show which requests
  // stopped before running anything.
  std::size_t runs() const { return peer_.invocations().size(); }

  test_peers::HBase_Peer peer_;
  test_support::Scoped_Env home_;
  test_support::Scoped_Env java_;
  test_support::Scoped_Env hadoop_;
  test_support::Capture_Channel channel_;
  test_support::Log_Capture log_;
};

// Runs the same four checks against each of the seven handlers: a notification, params that are
// not an object, an object without "info", and a channel that has already hung up. Only the
// messages differ between handlers, and the table holds them.
TEST_F(HBase_Handlers, TheFrameAnswersEveryHandlerAlike)
{
  struct Case {
    std::function<JSON_RPC_Handler*()> make;
    const char* params_message;
    const char* load_message;
  } const cases[] = {
    {[] { return new hbase::JSON_RPC_List_Handler(); }, "Invalid request, params must be object",
     "Failed to get HBase info"},
    {[] { return new hbase::JSON_RPC_Import_Snapshot_Handler(); }, "Invalid request, params must be object",
     "Failed to get params"},
    {[] { return new hbase::JSON_RPC_Delete_Snapshot_Handler(); }, "Invalid request, params must be object",
     "Failed to get params"},
    {[] { return new hbase::JSON_RPC_WAL_Roll_Handler(); }, "Invalid request, params must be object",
     "Failed to load params"},
    {[] { return new hbase::JSON_RPC_Load_Incr_HFile_Handler(); }, "Invalid request, params must be object",
     "Failed to get params"},
    {[] { return new hbase::JSON_RPC_Create_Namespace_Handler(); }, "Invalid params: params type must be object.",
     "Failed to get params"},
    {[] { return new hbase::JSON_RPC_Drop_Table_Handler(); }, "Invalid request, params must be object",
     "Failed to get params"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<JSON_RPC_Handler> h(c.make());
    channel_.clear();
    // A notification has no id, so nothing can be answered: the handler returns -1 and sends
    // nothing.
    EXPECT_EQ(h->handle_object(channel_.weak(), JSON_RPC_Object_var(new JSON_RPC_Notify())), -1);
    EXPECT_EQ(channel_.count(), 0u);
    // Params that are not an object are still answered, with return 0 and the invalid-params code
    // -32602.
    EXPECT_EQ(serve(*h, Value(Array{})), 0);
    EXPECT_EQ(channel_.error_code(), -32602);
    EXPECT_EQ(channel_.error_message(), c.params_message);
    // An object without "info" also fails with -32602, but with the handler's load message and no
    // error data.
    EXPECT_EQ(serve(*h, Value(Object{{"snapshot", "s1"}})), 0);  // no "info"
    EXPECT_EQ(channel_.error_code(), -32602);
    EXPECT_EQ(channel_.error_message(), c.load_message);
    EXPECT_TRUE(channel_.error()->data.is_null());

    // The weak handle is taken before hang_up, so the handler receives a channel whose requester
    // is already gone and returns -1.
    test_support::Capture_Channel gone;
    JSON_RPC_Channel_ptr weak = gone.weak();
    gone.hang_up();
    EXPECT_EQ(h->handle_object(weak, make_request("m", Value(Object()))), -1);
  }
  // These log lines are shared by all the handlers. runs() == 0 shows that no refusal by the frame
  // reached a tool.
  EXPECT_TRUE(log_.contains(LM_ERROR, "Abort handling JSON-RPC request, requester has gone.\n"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to load params.\n"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to load HBase info.\n"));
  EXPECT_EQ(runs(), 0u);
}

TEST_F(HBase_Handlers, NamespacesAndTables)
{
  hbase::JSON_RPC_Create_Namespace_Handler create;
  // The non-string element 1 is skipped, not refused. One tool run creates a and b, which the peer
  // lists after its own default and hbase namespaces.
  serve(create, Value(params({{"namespaces", Array{"a", 1, "b"}}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}}));
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(peer_.state().at("namespaces"), Value(Array{"default", "hbase", "a", "b"}));
  // An empty list and a name containing a quote both fail without running a tool, so runs() stays
  // at 1.
  serve(create, Value(params({{"namespaces", Array{}}})));
  EXPECT_EQ(channel_.error_message(), "Failed to create HBase namespace");
  serve(create, Value(params({{"namespaces", Array{"x'y"}}})));
  EXPECT_EQ(channel_.error_message(), "Failed to create HBase namespace");
  EXPECT_EQ(runs(), 1u);

  // Tables are made through the peer's own shell. Clearing the invocations afterwards means runs()
  // counts only what the drop handler ran.
  ASSERT_EQ(peer_.shell("create 'a:t1', 'cf'; create 't2', 'cf'"), 0);
  peer_.clear_invocations();
  hbase::JSON_RPC_Drop_Table_Handler drop;
  serve(drop, Value(params({{"namespace", "a"}, {"table", "t1"}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}}));
  // An empty namespace drops t2 from the default namespace. After both drops the peer holds no
  // tables.
  serve(drop, Value(params({{"namespace", ""}, {"table", "t2"}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}}));
  EXPECT_EQ(peer_.state().at("tables"), Value(Object()));
  peer_.clear_invocations();
  // Disabling a missing table fails after one run, and the drop is never reached. The log names
  // the table qualified as 'a:nosuch'.
  serve(drop, Value(params({{"namespace", "a"}, {"table", "nosuch"}})));
  EXPECT_EQ(channel_.error_message(), "Failed to disable table");
  EXPECT_EQ(runs(), 1u);  // the drop was not tried
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to disable table 'a:nosuch'.\n"));
  ASSERT_EQ(peer_.shell("create 'a:t3', 'cf'"), 0);
  // The failure is set on drop only, so the disable step passes and the reply carries drop's
  // message.
  peer_.fail("drop", "injected");
  serve(drop, Value(params({{"namespace", "a"}, {"table", "t3"}})));
  EXPECT_EQ(channel_.error_message(), "Failed to drop table");
}

TEST_F(HBase_Handlers, SnapshotImportCloneAndDeletion)
{
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; put 'ns1:t1', 'r1', 'cf:a', 'v1';"
                        "snapshot 'ns1:t1', 's1'"),
            0);
  // The client is built directly from the peer's homes to export s1 to /backup/exp. The snapshot
  // is then deleted from the peer, so the import has to bring it back from that export.
  hbase::shell::Client const c(peer_.java_home(), peer_.hadoop_home(), peer_.home(), "", {}, 0);
  ASSERT_TRUE(c.export_snapshot("s1", "/backup/exp"));
  ASSERT_TRUE(peer_.exists("/backup/exp/.hbase-snapshot/s1/data.manifest"));
  ASSERT_EQ(peer_.shell("delete_snapshot 's1'"), 0);

  hbase::JSON_RPC_Import_Snapshot_Handler import;
  Object const request = params({{"snapshot", "s1"}, {"copy_from", "/backup/exp"}, {"copy_to", "/hbase"},
                                 {"user", ""}, {"group", ""}, {"chmod", -1}, {"mappers", -1},
                                 {"clone_namespace", "ns1"}, {"clone_table", "restored"}});
  // A clone that cannot be made is refused before the copy: HBase's own
  // namespace, a name HBase would refuse.
  peer_.clear_invocations();
  // Two clone targets are refused: HBase's own namespace and a table name with a space. Both fail
  // before any copy or tool run, and nothing appears under /hbase.
  for (const auto& target : {std::make_pair("hbase", "restored"), std::make_pair("ns1", "bad table")}) {
    Object refused = request;
    refused["clone_namespace"] = target.first;
    refused["clone_table"] = target.second;
    serve(import, Value(refused));
    EXPECT_EQ(channel_.error_message(), "Failed to clone a table from snapshot") << target.first;
  }
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to clone table 'hbase:restored' from snapshot 's1'.\n"));
  EXPECT_EQ(runs(), 0u);
  EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/s1"));
  EXPECT_EQ(peer_.state().at("tables").get_obj().count("hbase:restored"), 0u);

  // The full request imports s1 and clones it. The clone holds exactly the source table's cells.
  serve(import, Value(request));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}}));
  EXPECT_EQ(peer_.cells("ns1:restored"), peer_.cells("ns1:t1"));

  // Repeating the request fails at the clone step because ns1:restored now exists, yet the
  // imported snapshot's .snapshotinfo is kept.
  serve(import, Value(request));  // the table exists now: the clone fails, the import stays
  EXPECT_EQ(channel_.error_message(), "Failed to clone a table from snapshot");
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to clone table 'ns1:restored' from snapshot 's1'.\n"));
  EXPECT_TRUE(peer_.exists("/hbase/.hbase-snapshot/s1/.snapshotinfo"));

  // Cloning into the namespace nsx, which does not exist, fails with the same clone message.
  Object missing_ns = request;
  missing_ns["clone_namespace"] = "nsx";
  serve(import, Value(missing_ns));
  EXPECT_EQ(channel_.error_message(), "Failed to clone a table from snapshot");

  peer_.clear_invocations();
  // An empty copy_from, and values that carry an option-like suffix, are refused as import
  // failures before any tool runs.
  Object hostile = request;
  hostile["copy_from"] = "";
  serve(import, Value(hostile));
  EXPECT_EQ(channel_.error_message(), "Failed to import snapshot");
  hostile["copy_from"] = "/backup/exp -Dx";
  hostile["snapshot"] = "s1 -overwrite";
  serve(import, Value(hostile));
  EXPECT_EQ(channel_.error_message(), "Failed to import snapshot");
  EXPECT_EQ(runs(), 0u);

  hbase::JSON_RPC_Delete_Snapshot_Handler del;
  // Deleting s1 removes its directory. A second delete fails and logs the snapshot's name.
  serve(del, Value(params({{"snapshot", "s1"}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}}));
  EXPECT_FALSE(peer_.exists("/hbase/.hbase-snapshot/s1"));
  serve(del, Value(params({{"snapshot", "s1"}})));
  EXPECT_EQ(channel_.error_message(), "Failed to delete snapshot");
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to delete snapshot 's1'.\n"));
}

TEST_F(HBase_Handlers, WalRollAnswersItsOutcomeAndBulkLoadItsRule)
{
  hbase::JSON_RPC_WAL_Roll_Handler roll;
  // The non-string element 7 is dropped, and with flush false the shell receives exactly one
  // wal_roll line for the one string name.
  serve(roll, Value(params({{"region_server_names", Array{"rs1.example,16020,1700000000000", 7}}, {"flush", false}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", true}}));
  EXPECT_EQ(peer_.invocations().back().at("stdin"), Value("wal_roll 'rs1.example,16020,1700000000000';\n"));
  // An empty server list, or a server the peer does not know, is answered as a result with success
  // false, not as a JSON-RPC error. Leaving out "flush" is a load error.
  serve(roll, Value(params({{"region_server_names", Array{}}, {"flush", true}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", false}}));
  serve(roll, Value(params({{"region_server_names", Array{"rs9.example,16020,1"}}, {"flush", true}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"success", false}}));
  serve(roll, Value(params({{"region_server_names", Array{}}})));
  EXPECT_EQ(channel_.error_message(), "Failed to load params");

  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'"), 0);
  // Builds an empty directory and a directory with one family file holding one cell, inside the
  // peer's local storage, for the three load cases.
  ASSERT_EQ(::system(("mkdir -p " + peer_.local("/incr/empty") + " " + peer_.local("/incr/full/cf") +
                      " && echo '[[\"r1\", \"cf:a\", 5, \"v\"]]' > " + peer_.local("/incr/full/cf/h1"))
                       .c_str()),
            0);
  hbase::JSON_RPC_Load_Incr_HFile_Handler load;
  struct Case {
    const char* path;
    bool ok;
  } const cases[] = {{"/incr/full", true}, {"/incr/empty", true}, {"/incr/missing", false}};
  for (const Case& c : cases) {
    serve(load, Value(params({{"path", c.path}, {"target_namespace", "ns1"}, {"target_table", "t1"}})));
    if (c.ok)
      EXPECT_EQ(channel_.result(), Value(Object{{"success", true}})) << c.path;
    else
      EXPECT_EQ(channel_.error_message(), "Failed to load incr hfiles") << c.path;
  }
  EXPECT_TRUE(log_.contains(LM_ERROR, "Failed to load incremental hfiles from '/incr/missing' to 'ns1:t1'.\n"));
  // After all three cases the table holds only the single cell from h1.
  EXPECT_EQ(peer_.cells("ns1:t1"), Value(Array{Array{"r1", "cf:a", 5, "v"}}).get_array());
}

TEST_F(HBase_Handlers, ListingFallsBackToTheShellWithoutZooKeeper)
{
  ASSERT_EQ(peer_.shell("create_namespace 'ns1'; create 'ns1:t1', 'cf'; create 't0', 'cf'"), 0);
  // With simple authentication and no quorum in the site file, the handler lists through the
  // shell.
  peer_.write_site({{"hbase.security.authentication", "simple"}});  // no quorum: no ZooKeeper lister
  hbase::JSON_RPC_List_Handler list;
  serve(list, Value(params({{"type", "namespace"}})));
  // The namespace listing omits hbase and returns default and ns1.
  EXPECT_EQ(channel_.result(), Value(Object{{"namespaces", Array{Object{{"name", "default"}}, Object{{"name", "ns1"}}}}}));
  serve(list, Value(params({{"type", "table"}, {"namespace", "ns1"}})));
  // With a namespace given, table names are bare. Without one, they are qualified, except for
  // tables in the default namespace such as t0.
  EXPECT_EQ(channel_.result(), Value(Object{{"tables", Array{Object{{"name", "t1"}}}}}));
  serve(list, Value(params({{"type", "table"}})));
  EXPECT_EQ(channel_.result(), Value(Object{{"tables", Array{Object{{"name", "ns1:t1"}}, Object{{"name", "t0"}}}}}));
  // "tables" is not a known type, so it is refused by name.
  serve(list, Value(params({{"type", "tables"}})));
  EXPECT_EQ(channel_.error_message(), "Unexpected list type");
  // A namespace that does not exist fails in both the ZooKeeper and the shell path, and the log
  // records the retry.
  serve(list, Value(params({{"type", "table"}, {"namespace", "nsx"}})));
  EXPECT_EQ(channel_.error_message(), "Failed to list HBase tables with ZK or SHELL");
  EXPECT_TRUE(log_.contains(LM_ERROR, "Use ZK method failed, retrying with SHELL.\n"));
  // With digest authentication, no lister can be made at all.
  peer_.write_site({{"hbase.security.authentication", "digest"}});
  serve(list, Value(params({{"type", "namespace"}})));
  EXPECT_EQ(channel_.error_message(), "Failed to create HBase lister");
}

// Kerberos authentication with no tables: the reply is the empty object, with no empty "tables"
// array.
TEST_F(HBase_Handlers, AnEmptyListingIsTheEmptyObject)
{
  peer_.write_site({{"hbase.security.authentication", "kerberos"}});
  hbase::JSON_RPC_List_Handler list;
  serve(list, Value(params({{"type", "table"}})));
  EXPECT_EQ(channel_.result(), Value(Object()));
}

}  // namespace
