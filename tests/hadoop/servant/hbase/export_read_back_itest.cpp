// What the parallel export leaves in HDFS, the HDFS backup reads: the
// export handler runs the `hbase` stand-in over a fake cluster that
// enforces HDFS permissions, then the module's HDFS client reads the copy
// as the user the tools ran as and as the cluster record's user when that
// is another one, who is not the superuser. The cluster's umask, not the
// module, decides who may read it.

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "hadoop/servant/hbase/export_snapshot_handler.h"
#include "host/job/job_activity.h"
#include "testing/hbase/hbase_peer_fixture.h"
#include "tests/hadoop/hdfs_client/fake_hdfs_fixture.h"
#include "tests/support/json_rpc_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

const char* const READ_BACK_JOB = "job-read-back";
const char* const READ_BACK_EXPORT_DIR = "/backup/snapshot_job_1_J";
const char* const SNAPSHOT = "ns1-t1-kelvora-rb";

class Export_Read_Back : public hdfs_client_test::Fake_Hdfs_Client_Test {
protected:
  void SetUp() override
  {
    Fake_Hdfs_Client_Test::SetUp();
    test_peers::HBase_Peer::Options o;
    o.hdfs_tree = cluster_->dir() + "/tree";
    peer_ = std::make_unique<test_peers::HBase_Peer>(o);
    env_ = std::make_unique<test_peers::HBase_Peer_Env>(*peer_);
    ASSERT_EQ(act_.open(READ_BACK_JOB, true, true, 0750), 0);
    act_->init();
    act_->state = JOB_STATE_RUNNING;
  }

  // The manifest of the exported copy, read as `user`; false when refused.
  bool read_as(const std::string& user, std::string& content)
  {
    HDFS_Client client;
    client.set_cluster_info(cluster_info(user));
    const auto& nn = cluster_->namenodes().front();
    if (!client.connect(nn.host.c_str(), static_cast<std::uint16_t>(nn.rpc_port), options(), false))
      return false;
    ssize_t result = 0;
    content = read_all(client, manifest(), 4096, &result);
    return result == 0;
  }

  static std::string manifest()
  {
    return std::string(READ_BACK_EXPORT_DIR) + "/" + SNAPSHOT + "/.hbase-snapshot/" + SNAPSHOT + "/data.manifest";
  }

  test_support::Temp_Dir root_dir_;
  test_support::Scoped_Env root_{"VANTREL3_ROOT", root_dir_.path()};
  std::unique_ptr<test_peers::HBase_Peer> peer_;
  std::unique_ptr<test_peers::HBase_Peer_Env> env_;
  Job_Activity_Handle act_;
};

TEST_F(Export_Read_Back, TheToolsUserAndAnotherRecordUserReadTheCopy)
{
  peer_->create_tables("ns1", 1);
  Object const params{{"info", Object{{"uuid", "hb-1"}, {"cluster_uuid", "c-1"}}},
                      {"job_def_id", READ_BACK_JOB},
                      {"mapreduce_framework", "local"},
                      {"parallel", 1},
                      {"export_snapshot_dir_path", READ_BACK_EXPORT_DIR},
                      {"items", Array{Object{{"namespace", "ns1"}, {"table", "t1"}, {"snapshot", SNAPSHOT}}}}};
  hbase::JSON_RPC_Export_Snapshot_Handler handler;
  test_support::Capture_Channel channel;
  handler.handle_object(channel.weak(), test_support::make_request("hadoop.hbase.export.snapshot", Value(params)));
  ASSERT_EQ(channel.result().get_obj().at("success"), Value(true)) << channel.error_message();

  cluster_->update_control([](fakehdfs::Json& j) {
    fakehdfs::Json security = j["security"];
    security.set("permissions", true);
    j.set("security", security);
  });
  std::string const tools_user = ::getpwuid(::getuid())->pw_name;
  std::string content;
  EXPECT_TRUE(read_as(tools_user, content));
  EXPECT_FALSE(content.empty());
  EXPECT_EQ(content, cluster_->read_file(manifest()));
  std::string const record_user = tools_user == "hdfs-reader" ? "backup-reader" : "hdfs-reader";
  std::string as_record_user;
  EXPECT_TRUE(read_as(record_user, as_record_user));
  EXPECT_EQ(as_record_user, content);
}

}  // namespace
