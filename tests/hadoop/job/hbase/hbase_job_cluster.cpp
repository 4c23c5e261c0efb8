/*
 * Fixture for HBase job tests. The constructor starts a fake HDFS cluster with an HBase peer,
 * joins the shared backup-server peer, and registers a pool, the HBase record, an instance and an
 * empty minor resource there. It also points the agent's global WebSocket options and access key
 * at that peer, and the destructor resets them. make_job builds jobs aimed at that pool, and
 * Event_Sink collects their events under a mutex. committed_sets, cells and tmp_entries read back
 * what a job left behind.
 */
#include "tests/hadoop/job/hbase/hbase_job_cluster.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"
#include "host/json/json_text.h"
#include "testing/fakehdfs/fake_cluster.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace hbase_job_test {

namespace {

// Each fixture gets its own minor resource id. The backup-server peer is shared between tests, so
// committed_sets filters on this id to see only this test's sets.
int next_test = 0;

test_peers::HBase_Peer::Options peer_options(fakehdfs::Fake_Cluster& cluster, const std::string& zookeeper)
{
  test_peers::HBase_Peer::Options o;
  o.hdfs_tree = cluster.dir() + "/tree";
  o.zookeeper = zookeeper;
  return o;
}

void require(bool ok, const std::string& what)
{
  if (!ok)
    throw std::runtime_error(what);
}

}  // namespace

// Called from job threads, so each push happens under the same lock that the readers take.
void Event_Sink::job_event(const Object& event)
{
  ACE_GUARD(ACE_Thread_Mutex, guard, lock_);
  events_.push_back(event);
}

std::vector<std::string> Event_Sink::alerts() const
{
  ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, lock_, {});
  std::vector<std::string> ids;
  for (const Object& e : events_)
    if (e.at("event") == Value("alert"))
      ids.push_back(e.at("id").get_str());
  return ids;
}

std::vector<Value> Event_Sink::alert_params(const std::string& id) const
{
  ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, lock_, {});
  std::vector<Value> params;
  for (const Object& e : events_)
    if (e.at("event") == Value("alert") && e.at("id") == Value(id))
      params.push_back(e.at("params"));
  return params;
}

// The HBase environment takes the peer it wraps, so hbase_ must be made before hbase_env_. Any
// failed step throws and the test does not start.
HBase_Job_Cluster::HBase_Job_Cluster()
  : pool_dir_(root_.root() + "/pool"), minor_resource_("m-hbase-" + std::to_string(++next_test))
{
  root_.use_conf(std::string(HADOOP_SOURCE_DIR) + "/host/programs/starter/hadoop.svc.conf");
  fakehdfs::Fake_Cluster::write_libhdfs_conf(root_.etc_dir() + "/libhdfs.conf");
  hbase_.reset(new test_peers::HBase_Peer(peer_options(fs_.cluster(), zk_->address())));
  hbase_env_.reset(new test_peers::HBase_Peer_Env(*hbase_));
  require(::mkdir(pool_dir_.c_str(), 0755) == 0, "cannot make " + pool_dir_);
  std::string error;
  backupd_ = test_peers::shared_backup_server_peer(&error);
  require(backupd_ != nullptr, "the backup-server peer did not start: " + error);
  // These are process-wide singletons, so every job in the test reaches this peer until the
  // destructor clears them.
  WebSocket_Options::instance()->host("127.0.0.1");
  WebSocket_Options::instance()->port(backupd_->port());
  Host_Manager::instance()->access_key(test_peers::SHARED_PEER_ACCESS_KEY);
  require(backupd_->put_pool(POOL, pool_dir_), "cannot register the pool");
  require(backupd_->put_record("hbase", HBASE_UUID, R"({"uuid": "hb-1", "cluster_uuid": "c-1"})"),
          "cannot store the HBase record");
  require(backupd_->put_instances(RESOURCE, R"([{"uuid": "i-1", "host_uuid": "c-1", "type": "Hadoop",
                                               "extended_attrs": {"type": "hbase", "hbase_uuid": "hb-1"}}])"),
          "cannot store the instance");
  // Stores the minor resource with no entries until a test calls select.
  select({});
}

HBase_Job_Cluster::~HBase_Job_Cluster()
{
  WebSocket_Options::instance()->host("");
  WebSocket_Options::instance()->port(0);
  Host_Manager::instance()->reset();
}

Object HBase_Job_Cluster::cluster_record() const
{
  Object record = fs_.record();
  record["hbases"] = Array{Object{{"uuid", HBASE_UUID}, {"cluster_uuid", "c-1"}}};
  return record;
}

Object HBase_Job_Cluster::servant_env() const
{
  return Object{{"component", "agent"},
                {"backupd_host", "127.0.0.1"},
                {"backupd_port", static_cast<int>(backupd_->port())},
                {"backupd_ssl", false},
                {"access_key", test_peers::SHARED_PEER_ACCESS_KEY}};
}

// Replaces the whole minor-resource row on the peer, so only the entries given last are selected.
void HBase_Job_Cluster::select(const std::vector<std::string>& entries)
{
  Object row{{"id", minor_resource_},
             {"name", "hbase tables"},
             {"extended_attrs", Object{{"entries", Array(entries.begin(), entries.end())}}}};
  require(backupd_->put_minor_resource(minor_resource_, JSON_Dump(Value(row), false).c_str()),
          "cannot store the minor resource");
}

// The definition targets the fixture's pool with a 30-second retry budget. The activity is
// initialised before the sink is set, and the job is returned ready to run.
Job_var HBase_Job_Cluster::make_job(const std::string& id, int type, int subtype, std::shared_ptr<Event_Sink> sink)
{
  Job_Definition_var def(new Job_Definition());
  def->id(id);
  def->type(type);
  def->subtype(subtype);
  def->host_id(HOST);
  def->target().id(POOL);
  def->max_seconds_retry(30);
  Job_var job(new Job(def));
  job->activity().init();
  job->set_event_sink(std::move(sink));
  return job;
}

// Cells are compared as their compact JSON text in a set, so a cell that appears twice counts once
// and order does not matter. A null peer means the fixture's own HBase peer.
std::set<std::string> HBase_Job_Cluster::cells(const std::string& table, const test_peers::HBase_Peer* peer) const
{
  std::set<std::string> distinct;
  for (const Value& cell : (peer != nullptr ? peer : hbase_.get())->cells(table))
    distinct.insert(JSON_Dump(cell, false).c_str());
  return distinct;
}

// Sets without a minor_resource_id, or with another test's id, are skipped.
Array HBase_Job_Cluster::committed_sets()
{
  Array mine;
  Value const state = backupd_->state();
  for (const Value& set : state.get_obj().at("sets").get_array())
    if (set.get_obj().count("minor_resource_id") != 0 && set.get_obj().at("minor_resource_id") == Value(minor_resource_))
      mine.push_back(set);
  return mine;
}

std::vector<std::string> HBase_Job_Cluster::tmp_entries(const std::string& prefix)
{
  return hbase_job_test::tmp_entries(fs_.cluster(), prefix);
}

// Lists the cluster's local /tmp directory and keeps the names that start with `prefix`, in
// readdir order. A missing directory gives an empty list.
std::vector<std::string> tmp_entries(const fakehdfs::Fake_Cluster& cluster, const std::string& prefix)
{
  std::vector<std::string> names;
  DIR* d = ::opendir(cluster.local_path("/tmp").c_str());
  if (d == nullptr)
    return names;
  while (dirent* e = ::readdir(d)) {
    std::string const name = e->d_name;
    if (name.rfind(prefix, 0) == 0)
      names.push_back(name);
  }
  ::closedir(d);
  return names;
}

// Polls every 10 ms for at most 200 rounds, about 2 seconds, and then returns even if the second
// has not changed.
void wait_for_the_next_second()
{
  std::time_t const now = std::time(nullptr);
  for (int i = 0; i < 200 && std::time(nullptr) == now; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace hbase_job_test
