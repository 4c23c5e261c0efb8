// "hadoop.fs" in-process against the NameNode HTTP peer.
#include <gtest/gtest.h>

#include "hadoop/servant/hdfs/hadoop_fs_handler.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class FS_Handler_Peer : public ::testing::Test {
protected:
  int handle(Object params)
  {
    // Each request gets the peer cluster's record and an agent env. The channel is cleared first,
    // so result() and error_message() refer only to this request. The return value is the
    // handler's, not the reply.
    params["cluster"] = fs_.record();
    params["env"] = Object{{"component", "agent"}};
    channel_.clear();
    return handler_.handle_object(channel_.weak(), test_support::make_request("hadoop.fs", Value(params)));
  }

  std::vector<std::string> names(const Value& listing)
  {
    std::vector<std::string> out;
    for (const auto& e : listing.get_array())
      out.push_back(e.get_obj().at("name").get_str());
    return out;
  }

  // COMPONENT is set to "agent" for the fixture's whole lifetime.
  test_support::Scoped_Env component_{"COMPONENT", "agent"};
  fs_test::FS_Cluster fs_;
  test_support::Log_Capture log_;
  JSON_RPC_Hadoop_FS_Handler handler_;
  test_support::Capture_Channel channel_;
};

}  // namespace

TEST_F(FS_Handler_Peer, ListsWithTheElevenKeysInTheNameNodesOrder)
{
  fs_.cluster().write_file("/data/b.txt", "0123456789");
  fs_.cluster().make_dir("/data/a");
  fs_.cluster().make_dir("/empty");
  for (const char* op : {"", "ls"}) {
    Object params{{"path", "/data"}};
    // An empty op string means the "op" key is left out, so both a missing op and "ls" must list.
    if (*op != '\0')
      params["op"] = op;
    EXPECT_EQ(handle(params), 0);
    ASSERT_NE(channel_.response(), nullptr) << channel_.error_message();
    Value const listing = channel_.result();
    EXPECT_EQ(names(listing), (std::vector<std::string>{"a", "b.txt"}));
    const Object& file = listing.get_array()[1].get_obj();
    // A file entry has exactly these eleven keys; "length" is the byte count (10 here), and "size"
    // must equal "block_size".
    EXPECT_EQ(file.size(), 11u);
    for (const char* key : {"name", "type", "size", "permission", "owner", "group", "replication", "block_size",
                            "atime", "mtime", "length"})
      EXPECT_EQ(file.count(key), 1u) << key;
    EXPECT_EQ(file.at("type"), Value("FILE"));
    EXPECT_EQ(file.at("length").get_int64(), 10);
    EXPECT_EQ(file.at("size"), file.at("block_size"));
  }
  handle(Object{{"path", "/empty"}});
  // An empty directory lists as an empty array, not null.
  EXPECT_EQ(channel_.result(), Value(Array()));
}

TEST_F(FS_Handler_Peer, RemovesRecursivelyAndRenames)
{
  fs_.cluster().write_file("/tmp/dump/x/y.bin", "y");
  handle(Object{{"op", "rm"}, {"path", "/tmp/dump"}});
  EXPECT_EQ(channel_.result(), Value(true));
  EXPECT_FALSE(fs_.cluster().exists("/tmp/dump"));
  // Removing a path that never existed still answers true.
  handle(Object{{"op", "rm"}, {"path", "/never/was"}});
  EXPECT_EQ(channel_.result(), Value(true));

  fs_.cluster().write_file("/a/f", "f");
  handle(Object{{"op", "rename"}, {"path", "/a"}, {"target_path", "/b"}});
  EXPECT_EQ(channel_.result(), Value(true));
  EXPECT_TRUE(fs_.cluster().exists("/b/f"));
  EXPECT_FALSE(fs_.cluster().exists("/a"));
}

TEST_F(FS_Handler_Peer, FailedOperationsAndUnknownOpsGetTheirCodeAndText)
{
  // A 300-character op is echoed in full in the error text.
  std::string const long_op(300, 'x');
  struct Case {
    Object params;
    int code;
    std::string message;
  } const cases[] = {
    {Object{{"op", "rename"}, {"path", "/a"}}, -32602, "Invalid target_path"},
    {Object{{"op", "rename"}, {"path", "/missing"}, {"target_path", "/b"}}, -32603, "Failed to rename on WebHDFS."},
    {Object{{"op", "rename"}, {"path", "/a"}, {"target_path", ""}}, -32603, "Failed to rename on WebHDFS."},
    {Object{{"path", ""}}, -32603, "Failed to list WebHDFS."},
    {Object{{"path", "/missing"}}, -32603, "Failed to list WebHDFS."},
    {Object{{"op", "mkdir"}, {"path", "/a"}}, -32603, "Unexpected operation 'mkdir'"},
    {Object{{"op", "rm"}, {"path", std::string("/a\0/x", 5)}}, -32602, "Invalid path"},
    {Object{{"op", "rm"}, {"path", "/"}}, -32603, "Failed to remove on WebHDFS."},
    {Object{{"op", "rename"}, {"path", "/a"}, {"target_path", std::string("/b\0c", 4)}}, -32602, "Invalid path"},
    {Object{{"op", long_op}, {"path", "/a"}}, -32603, "Unexpected operation '" + long_op + "'"},
  };
  fs_.cluster().make_dir("/a");
  for (const auto& c : cases) {
    EXPECT_EQ(handle(c.params), 0);
    EXPECT_EQ(channel_.error_code(), c.code) << c.message;
    EXPECT_EQ(channel_.error_message(), c.message);
  }
  // /a must still exist, so no failed case renamed or removed it.
  EXPECT_TRUE(fs_.cluster().exists("/a"));
  EXPECT_TRUE(log_.contains(LM_ERROR, "List path(/missing) failed: exception=FileNotFoundException"));
}

TEST_F(FS_Handler_Peer, EachRequestFindsTheActiveNameNodeAgain)
{
  fs_.cluster().make_dir("/d");
  handle(Object{{"path", "/"}});
  ASSERT_NE(channel_.response(), nullptr);
  // After nn2 becomes active, the next request goes to nn2, so the active NameNode is looked up
  // again for each request rather than cached.
  fs_.cluster().make_active("nn2");
  handle(Object{{"path", "/"}});
  ASSERT_NE(channel_.response(), nullptr) << channel_.error_message();
  EXPECT_EQ(fs_.http().requests().back().nn, "nn2");

  // Once nn2 is standby too, the request fails while binding the cluster, with -32602.
  fs_.cluster().set_state("nn2", "standby");
  handle(Object{{"path", "/"}});
  EXPECT_EQ(channel_.error_code(), -32602);
  EXPECT_EQ(channel_.error_message(), "Invalid request, failed to parse cluster and init HDFS_Manager");
}
