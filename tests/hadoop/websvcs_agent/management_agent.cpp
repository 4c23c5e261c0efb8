#include "tests/hadoop/websvcs_agent/management_agent.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"
#include "host/json/json_text.h"
#include "host/util/mkdir_p.h"
#include "testing/fakehdfs/fake_cluster.h"

using json_spirit::Object;
using json_spirit::Value;

namespace mgmt_e2e {

namespace {

std::string text_of(const Value& value) { return JSON_Dump(value, false).str(); }

}  // namespace

Management_Agent::Management_Agent() : settings_(root_.root() + "/settings.json")
{
  std::string const shipped = std::string(HADOOP_SOURCE_DIR) + "/host/programs/starter/";
  root_.use_conf(shipped + "hadoop.svc.conf");
  if (mkdir_p(root_.etc_dir() + "/websvcs", 0750) != 0)
    throw std::runtime_error("cannot make the agent configuration directory");
  std::filesystem::copy_file(shipped + "hadoop.websvcs.conf", root_.etc_dir() + "/websvcs/hadoop.conf");
  fakehdfs::Fake_Cluster::write_libhdfs_conf(root_.etc_dir() + "/libhdfs.conf");
  std::string error;
  backupd_ = test_peers::shared_backup_server_peer(&error);
  if (backupd_ == nullptr)
    throw std::runtime_error("the backup-server peer did not start: " + error);
  write_settings();
}

Management_Agent::~Management_Agent() = default;

void Management_Agent::write_settings()
{
  Object settings{{"access_key", test_peers::SHARED_PEER_ACCESS_KEY},
                  {"backupd", Object{{"host", "127.0.0.1"}, {"port", static_cast<int>(backupd_->port())},
                                     {"ssl", false}}}};
  if (!ca_file_.empty())
    settings["tls"] = Object{{"ca_file", ca_file_}};
  std::ofstream(settings_, std::ios::trunc) << text_of(Value(settings));
  // The file holds a key: private to its owner, or the agent refuses it.
  if (::chmod(settings_.c_str(), 0600) != 0)
    throw std::runtime_error("cannot restrict " + settings_);
}

void Management_Agent::trust(const std::string& ca_file)
{
  ca_file_ = ca_file;
  write_settings();
}

agent_test::Agent_Run Management_Agent::request(const std::string& method, const Value& params)
{
  agent_test::Agent_Run run = agent_test::run_agent_request(root_.root(), method, params, {"-s", settings_});
  EXPECT_FALSE(run.logged(test_peers::SHARED_PEER_ACCESS_KEY)) << method;
  return run;
}

void Management_Agent::put_record(const std::string& type, const std::string& uuid, const Object& record)
{
  if (!backupd_->put_record(type, uuid, text_of(Value(record))))
    throw std::runtime_error("cannot put a " + type + " record: " + backupd_->error());
}

void Management_Agent::put_instance(const std::string& resource_uuid, const Object& extended_attrs)
{
  json_spirit::Array instances{
    Object{{"uuid", "inst-" + resource_uuid}, {"host_uuid", "host-1"}, {"type", "hadoop"},
           {"extended_attrs", extended_attrs}}};
  if (!backupd_->put_instances(resource_uuid, text_of(Value(instances))))
    throw std::runtime_error("cannot put instances: " + backupd_->error());
}

std::string Management_Agent::cluster_file(const std::string& cluster_uuid, const std::string& file) const
{
  return root_.var_dir() + "/hadoop/" + cluster_uuid + "/" + file;
}

In_Process_Host::In_Process_Host(const test_peers::Backup_Server_Peer& backupd)
{
  WebSocket_Options::instance()->host("127.0.0.1");
  WebSocket_Options::instance()->port(backupd.port());
  Host_Manager::instance()->access_key(test_peers::SHARED_PEER_ACCESS_KEY);
}

In_Process_Host::~In_Process_Host()
{
  WebSocket_Options::instance()->host("");
  WebSocket_Options::instance()->port(0);
  Host_Manager::instance()->reset();
}

}  // namespace mgmt_e2e
