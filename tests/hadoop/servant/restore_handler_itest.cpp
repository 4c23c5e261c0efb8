// "hadoop.restore" in-process: backup sets made over the local file system
// are restored into the fake cluster, with the JMX answers of the NameNode
// HTTP peer.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "hadoop/servant/restore_handler.h"
#include "host/job/job_activity.h"
#include "host/mtf/mtf_name.h"
#include "testing/localfs/tree_tools.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/hadoop/servant/fs_cluster_fixture.h"
#include "tests/hadoop/servant/servant_requests.h"
#include "tests/host/mtf/set_test_env.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Activity records are shared by name under the test root: one per process.
const std::string DEF_UUID = "restore-def-" + std::to_string(::getpid());

class Restore_Handler_Peer : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(hdfs_client_test::load_fake_libhdfs());
    ASSERT_EQ(activity_.open(DEF_UUID.c_str(), true, true, 0750), 0);
    activity_->init();
    ASSERT_EQ(::mkdir((env_.src + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((env_.src + "/a/b").c_str(), 0755), 0);
    ASSERT_TRUE(localfs::write_file(env_.src + "/a/one", 300000, 1));
    ASSERT_TRUE(localfs::write_file(env_.src + "/a/b/two", 5000, 2));
    ASSERT_TRUE(localfs::write_file(env_.src + "/a/zero", 10, 3));
    ASSERT_EQ(::chmod((env_.src + "/a/one").c_str(), 0640), 0);
    ASSERT_EQ(::chmod((env_.src + "/a/zero").c_str(), 0), 0);
    ASSERT_TRUE(env_.backup({env_.src}).ok);
  }
  void TearDown() override
  {
    activity_.close();
    std::string path;
    if (Job_Activity_Path_Conf::path(DEF_UUID.c_str(), false, 0750, path))
      ::unlink(path.c_str());
  }

  Object params(const std::string& target = "/restore")
  {
    return servant_test::restore_request(fs_.record(), DEF_UUID, servant_test::Set_Place(), 1, target);
  }

  int handle(const Value& params)
  {
    channel_.clear();
    return handler_.handle_object(channel_.weak(), test_support::make_request("hadoop.restore", params));
  }

  fakehdfs::Entry_Status status(const std::string& path)
  {
    fakehdfs::Entry_Status st;
    EXPECT_TRUE(fs_.cluster().status(path, st)) << path;
    return st;
  }

  std::string local(const std::string& rel) { return env_.src + rel; }
  std::string restored(const std::string& rel, const std::string& target = "/restore")
  {
    return target + env_.src + rel;
  }
  // The source file's bytes (readable again whatever mode it was given).
  std::string source_bytes(const std::string& rel)
  {
    ::chmod(local(rel).c_str(), 0600);
    std::ifstream in(local(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  test_support::Scoped_Env component_{"COMPONENT", "agent"};
  set_test::Set_Test_Env env_;
  fs_test::FS_Cluster fs_;
  Job_Activity_Handle activity_;
  test_support::Log_Capture log_;
  JSON_RPC_Hadoop_Restore_Handler handler_;
  test_support::Capture_Channel channel_;
};

TEST_F(Restore_Handler_Peer, RestoresTheSetWithItsBytesOwnersModesAndTimes)
{
  EXPECT_EQ(handle(Value(params())), 0);
  ASSERT_NE(channel_.response(), nullptr) << channel_.error_message() << log_.text();
  EXPECT_EQ(channel_.result(), Value(Object()));

  struct stat one;
  ASSERT_EQ(::stat(local("/a/one").c_str(), &one), 0);
  const passwd* me = ::getpwuid(::getuid());
  for (const char* rel : {"/a/one", "/a/b/two", "/a/zero"})
    EXPECT_EQ(fs_.cluster().read_file(restored(rel)), source_bytes(rel)) << rel;
  fakehdfs::Entry_Status const st = status(restored("/a/one"));
  EXPECT_EQ(st.permission, 0640);
  EXPECT_EQ(st.replication, 2);
  EXPECT_EQ(st.mtime_ms, static_cast<std::int64_t>(one.st_mtime) * 1000);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(st.owner, me->pw_name);
  EXPECT_EQ(status(restored("/a/zero")).permission, 0);
  EXPECT_GT(activity_->size.load(), 0u);
}

TEST_F(Restore_Handler_Peer, ReplicationIsCappedByTheLiveDataNodes)
{
  // The peer reports three live DataNodes.
  struct Case {
    int requested;
    int written;
  } const cases[] = {{1, 1}, {5, 3}};
  for (const auto& c : cases) {
    Object p = params("/rep" + std::to_string(c.requested));
    p["replicas"] = c.requested;
    handle(Value(p));
    ASSERT_NE(channel_.response(), nullptr) << channel_.error_message();
    EXPECT_EQ(status(restored("/a/one", "/rep" + std::to_string(c.requested))).replication, c.written);
  }
}

TEST_F(Restore_Handler_Peer, SelectionRestoresOnlyWhatItNames)
{
  Object p = params();
  p["restore_select"] = Array{Object{{"file", local("/a/b/two")}}};
  handle(Value(p));
  ASSERT_NE(channel_.response(), nullptr) << channel_.error_message();
  EXPECT_TRUE(fs_.cluster().exists(restored("/a/b/two")));
  EXPECT_FALSE(fs_.cluster().exists(restored("/a/one")));
  EXPECT_FALSE(fs_.cluster().exists(restored("/a/zero")));
}

TEST_F(Restore_Handler_Peer, ConversionsPlaceEntriesWhereTheJobAsks)
{
  // The set holds <src>/a/one, <src>/a/b/two and <src>/a/zero.
  for (const auto& c : servant_test::conversion_cases(env_.src)) {
    Object p = params(c.target);
    p["path_converter_params"] = c.conversion;
    handle(Value(p));
    ASSERT_NE(channel_.response(), nullptr) << c.target << ": " << channel_.error_message() << log_.text();
    EXPECT_EQ(fs_.cluster().read_file(c.present), source_bytes("/a/b/two")) << c.target;
    EXPECT_FALSE(fs_.cluster().exists(c.absent)) << c.target;
    EXPECT_FALSE(fs_.cluster().exists(c.target + "/a")) << c.target;
  }
}

TEST_F(Restore_Handler_Peer, ExistingFilePoliciesKeepOrReplaceWhatIsThere)
{
  struct stat one;
  ASSERT_EQ(::stat(local("/a/one").c_str(), &one), 0);
  std::int64_t const backed_up_ms = static_cast<std::int64_t>(one.st_mtime) * 1000;
  struct Case {
    int policy;
    std::int64_t existing_mtime_ms;
    bool replaced;
  } const cases[] = {
      {7, backed_up_ms + 60000, true},   // overwrite, whatever the times
      {8, backed_up_ms - 60000, false},  // skip an existing file
      {9, backed_up_ms, false},          // newest: equal times keep it
      {9, backed_up_ms - 1000, true},    // newest: one second older is replaced
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string const target = "/policy" + std::to_string(++n);
    std::string const existing = restored("/a/one", target);
    fs_.cluster().write_file(existing, "kept");
    fs_.cluster().set_times(existing, c.existing_mtime_ms, c.existing_mtime_ms);
    // A directory already at a restored directory's path is merged into.
    fs_.cluster().write_file(restored("/a/b/mine", target), "mine");
    Object p = params(target);
    p["existing_policy"] = c.policy;
    handle(Value(p));
    ASSERT_NE(channel_.response(), nullptr) << c.policy << ": " << channel_.error_message() << log_.text();
    EXPECT_EQ(fs_.cluster().read_file(existing), c.replaced ? source_bytes("/a/one") : "kept") << target;
    EXPECT_EQ(fs_.cluster().read_file(restored("/a/b/two", target)), source_bytes("/a/b/two")) << target;
    EXPECT_EQ(fs_.cluster().read_file(restored("/a/b/mine", target)), "mine") << target;
  }
}

TEST_F(Restore_Handler_Peer, FailoverMidWriteKeepsTheBytes)
{
  fs_.cluster().set_rpc_option("ack_bytes", 4096);
  fs_test::fail_over_during(fs_.cluster(), "write", 100000, "nn2", restored("/a/one"));
  handle(Value(params()));
  ASSERT_NE(channel_.response(), nullptr) << channel_.error_message() << log_.text();
  EXPECT_EQ(fs_.cluster().read_file(restored("/a/one")), source_bytes("/a/one"));
  EXPECT_EQ(fs_.cluster().state("nn2"), "active");
}

TEST_F(Restore_Handler_Peer, DamagedDataFailsTheRestoreAndNamesTheFile)
{
  std::string name;
  MTF::mtf_name(set_test::BASE, 1, 0, name);
  std::string const data_path = env_.set_dir() + "/" + name;
  FILE* f = std::fopen(data_path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  // Somewhere inside the data of the largest file.
  std::fseek(f, 150000, SEEK_SET);
  int const c = std::fgetc(f);
  std::fseek(f, 150000, SEEK_SET);
  std::fputc(c ^ 0x01, f);
  std::fclose(f);

  handle(Value(params()));
  EXPECT_EQ(channel_.error_code(), -32603);
  EXPECT_EQ(channel_.error_message(), "Failed to execute restore.");
  EXPECT_TRUE(log_.contains(LM_ERROR, "'" + local("/a/one") + "'")) << log_.text();
}

TEST_F(Restore_Handler_Peer, RefusedRequestsGetTheirCodeAndText)
{
  struct Case {
    const char* what;
    std::string drop;
    std::string key;
    Value value;
    int code;
    const char* message;
  } const cases[] = {
      {"no replicas", "replicas", "", Value(), -32602, "Invalid params."},
      {"no uri prefix", "uri_prefix", "", Value(), -32602, "Invalid params."},
      {"ill-typed standalone", "", "standalone", Value("yes"), -32602, "Invalid params."},
      {"empty definition", "", "definition_uuid", Value(""), -32603, "Failed to execute restore."},
  };
  for (const auto& c : cases) {
    Object p = params("/refused");
    if (!c.drop.empty())
      p.erase(c.drop);
    if (!c.key.empty())
      p[c.key] = c.value;
    handle(Value(p));
    EXPECT_EQ(channel_.error_code(), c.code) << c.what;
    EXPECT_EQ(channel_.error_message(), c.message) << c.what;
  }
  handle(Value(Array()));
  EXPECT_EQ(channel_.error_message(), "Invalid params: params type must be object.");
  EXPECT_FALSE(fs_.cluster().exists("/refused"));
}

TEST_F(Restore_Handler_Peer, AHiveRestoreEmptiesFileListsAndClearsPartitions)
{
  ASSERT_EQ(::mkdir((env_.src + "/dump").c_str(), 0755), 0);
  std::ofstream(env_.src + "/dump/_files") << "hdfs://ns1/warehouse/db1.db/t1/000000_0\nhdfs://ns1/w/x";
  std::ofstream(env_.src + "/dump/_metadata") << R"({"table": "t1", "partitions": [{"p": 1}]})";
  std::ofstream(env_.src + "/dump/_files.bak") << "kept as is";
  set_test::Backup_Options second;
  second.last_seq = 1;
  ASSERT_TRUE(env_.backup({env_.src}, second).ok);
  Object p = servant_test::restore_request(fs_.record(), DEF_UUID, servant_test::Set_Place(), 2, "/tmp/r1");
  p["restore_type"] = "Hive";
  p["clear_hive_partitions"] = true;
  EXPECT_EQ(handle(Value(p)), 0);
  ASSERT_NE(channel_.response(), nullptr) << channel_.error_message() << log_.text();
  EXPECT_EQ(fs_.cluster().read_file(restored("/dump/_files", "/tmp/r1")), "");
  EXPECT_EQ(fs_.cluster().read_file(restored("/dump/_metadata", "/tmp/r1")), R"({"partitions":[],"table":"t1"})");
  EXPECT_EQ(fs_.cluster().read_file(restored("/dump/_files.bak", "/tmp/r1")), "kept as is");
  EXPECT_EQ(fs_.cluster().read_file(restored("/a/b/two", "/tmp/r1")), source_bytes("/a/b/two"));
}

}  // namespace
