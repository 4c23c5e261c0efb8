// Restore jobs through `agent job`: the module's parsers and job creator,
// the restore executor, the real servant and the backup-server peer. The
// sets restored are made on the servant road and committed to the peer's
// catalog as a backup run commits them (full, then incremental on top).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "hadoop/job/backup_set_commit.h"
#include "hadoop/job/hadoop_restore_job_options.h"
#include "hadoop/job/hadoop_restore_job_source.h"
#include "hadoop/job/restore_executor.h"
#include "hadoop/job/utils.h"
#include "host/json/json_text.h"
#include "host/mtf/metadata.h"
#include "tests/hadoop/servant/agent_cluster_fixture.h"
#include "tests/hadoop/servant/set_contents.h"
#include "tests/support/log_capture.h"
#include "host/job/job_definition_subtype.h"

using agent_test::Agent_Job_Run;
using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Base modification time in milliseconds for seeded files; each later file is offset by whole
// seconds, so every file in a tree has its own mtime.
const std::int64_t T0_MS = 1700000000000;
// Used for the cluster record put in SetUp, for the host_uuid of every committed set and for the
// host of every restore definition.
const char* const HOST_ID = "host-1";

using Seeded = fs_test::Seeded_File;

// A committed set: its uuid, catalog number and seq.
struct Committed {
  // Empty when the backup failed or the set never reached the peer's catalog; the tests assert on
  // that.
  std::string uuid;
  // The peer's integer catalog id as a decimal string, looked up after the commit.
  std::string catalog_id;
  // Stays 0 when the backup run fails; otherwise it is the seq taken from the servant's metadata.
  std::int64_t seq = 0;
};

// Every test commits sets of its own: the peer's catalog lives as long as
// the process.
std::string unique(const std::string& base)
{
  // One counter is shared by every base, so names are unique across all tests of the process, e.g.
  // "set-1" and then "restore-2".
  static int serial = 0;
  return base + "-" + std::to_string(++serial);
}

// Fixture: registers the cluster with the backup-server peer, points the agent at that peer and
// seeds a tree. Its helpers back up and commit sets, build restore definitions and run them
// through `agent job`, then read the events.
class Restore_Job : public agent_e2e::Agent_Cluster {
protected:
  // The cluster record goes in first, so the agent can find the cluster when a job names HOST_ID.
  void SetUp() override
  {
    ASSERT_TRUE(backupd_->put_record("cluster", HOST_ID, JSON_Dump(Value(fs_.record()), false).str()));
    // The agent reaches the peer through its host settings, a private file.
    settings_ = root_.root() + "/host-settings.json";
    {
      // The scope closes the stream, so the file is flushed before chmod and before any agent
      // reads it.
      std::ofstream out(settings_);
      // The settings hold the shared access key and the peer on loopback at its own port without
      // SSL; run_job checks that this key never shows in the agent's log.
      out << JSON_Dump(Value(Object{{"access_key", test_peers::SHARED_PEER_ACCESS_KEY},
                                    {"backupd", Object{{"host", "127.0.0.1"},
                                                       {"port", static_cast<int>(backupd_->port())},
                                                       {"ssl", false}}}}),
                       false)
               .str();
    }
    ASSERT_EQ(::chmod(settings_.c_str(), 0600), 0);
    // tree_ is built with the fixture object, before SetUp runs, so it is already filled here.
    seed(tree_);
  }

  void seed(const std::vector<Seeded>& files)
  {
    fs_test::seed_files(fs_.cluster(), files);
  }

  // A backup on the servant road, committed as the backup run does: a full
  // set opens its own incarnation, an incremental one continues `previous`.
  Committed backup_and_commit(const Committed* previous)
  {
    // On failure the caller gets the uuid with seq 0 and an empty catalog_id, which it asserts
    // against.
    Committed set;
    set.uuid = unique("set");
    Object params = backup_params(false, 1);
    // A fresh uuid for every call, because the peer's catalog outlives each test.
    params["uuid"] = set.uuid;
    if (previous != nullptr) {
      params["subtype"] = "incremental";
      // The incremental run continues from the previous set's seq.
      params["last_seq"] = previous->seq;
    }
    agent_test::Agent_Run run = agent("hadoop.backup", params);
    EXPECT_EQ(run.exit, 0) << run.err;
    if (run.exit != 0)
      return set;
    // The servant's metadata is the base of the catalog record; the keys set below add the
    // placement and naming the commit needs.
    Object meta = run.out.get_obj().at("metadata").get_obj();
    set.seq = meta.at(MTF::Metadata::SEQ).get_int64();
    servant_test::Set_Place const place;
    meta["uuid"] = set.uuid;
    meta["name"] = "nightly";
    meta["definition_uuid"] = "def-e2e";
    meta["host_uuid"] = HOST_ID;
    meta["minor_resource_id"] = place.minor_resource_id;
    meta["pool_uuid"] = place.pool_uuid;
    // The type follows from `previous`, just as facts.full does below.
    meta["type"] = previous == nullptr ? "full" : "incremental";
    meta["uri"] = place.uri_prefix;
    // Kept for commit_as, which commits this latest set again as another kind; commit_as must
    // therefore come after a backup_and_commit.
    meta_ = meta;
    hadoop::Backup_Run_Facts facts;
    facts.full = previous == nullptr;
    facts.activity_id = set.uuid;
    // An incremental set carries the incarnation of the full set before it and names the set it
    // follows.
    if (previous != nullptr) {
      facts.incarnation = incarnation_;
      facts.last_uuid = previous->uuid;
    }
    else {
      // A full set starts a new incarnation that carries its own uuid; the incremental sets after
      // it reuse that value.
      incarnation_ = set.uuid;
    }
    facts.start_time = 1700000000;
    facts.max_seconds_retry = 5;
    EXPECT_TRUE(hadoop::commit_hdfs_set(meta, facts, false));
    // The catalog id exists only after the commit, so it is read back from the peer.
    set.catalog_id = catalog_id_of(set.uuid);
    return set;
  }

  // The same set committed once more as a Hive or HBase set, for the
  // kinds whose incarnation the executor reads from their own module.
  template <typename Set, typename Build>
  void commit_as(Build build)
  {
    // The builder fills the kind's own set record from a copy of the latest HDFS metadata that
    // carries a new uuid.
    Set set;
    Object meta = meta_;
    meta["uuid"] = unique("kind-set");
    ASSERT_TRUE(build(meta, set));
    hadoop::Backup_Run_Facts facts;
    facts.activity_id = set.uuid;
    facts.max_seconds_retry = 5;
    // Stamping comes before the commit and uses facts with no incarnation or full flag set.
    hadoop::stamp_backup_set(set, facts);
    ASSERT_TRUE(hadoop::commit_backup_set(set, facts));
  }

  // Scans the peer's whole "sets" array and matches each entry on its uuid.
  std::string catalog_id_of(const std::string& uuid)
  {
    Value state = backupd_->state();
    for (const Value& s : state.get_obj().at("sets").get_array())
      if (s.get_obj().at("uuid").get_str() == uuid)
        return std::to_string(s.get_obj().at("catalog_id").get_int64());
    // A missing set fails the test but returns "", so callers can still assert on emptiness.
    ADD_FAILURE() << "not committed: " << uuid;
    return "";
  }

  // A restore definition of type 2 with `subtype` as a string; it restores to `location` on two
  // channels, overwriting existing files.
  static Value definition(const std::string& id, const Object& source, const std::string& location,
                          const char* subtype = "full")
  {
    return Value(Object{{"id", id},
                        {"type", 2},
                        {"subtype", subtype},
                        {"host_id", HOST_ID},
                        {"max_seconds_retry", 5},
                        {"source", source},
                        {"options", Object{{"location", location}, {"channels", 2}, {"existing", "overwrite"}}}});
  }

  // The "catalog_id" key also takes a set uuid: the "incremental by uuid" case passes one here and
  // succeeds.
  static Object by_catalog_id(const std::string& catalog_id, const char* kind = "HDFS")
  {
    return Object{{"name", kind}, {"catalog_id", catalog_id}};
  }

  // Names the set by pool and seq, with the backing host and minor resource, so no catalog id is
  // needed.
  static Object by_pool_and_seq(const std::string& pool, std::int64_t seq, const char* kind = "HDFS")
  {
    return Object{{"name", kind},
                  {"pool_uuid", pool},
                  {"seq", seq},
                  {"backup_host_id", HOST_ID},
                  {"backup_minor_resource_id", servant_test::Set_Place().minor_resource_id}};
  }

  Agent_Job_Run run_job(const Value& def)
  {
    // Runs the agent with this one definition and the private host settings.
    Agent_Job_Run run = agent_test::run_agent_job(root_.root(), {def}, nullptr, settings_);
    EXPECT_FALSE(run.logged(test_peers::SHARED_PEER_ACCESS_KEY));
    return run;
  }

  void expect_tree(const std::string& target, const std::vector<Seeded>& files)
  {
    fs_test::expect_tree(fs_.cluster(), target, files);
  }

  static bool succeeded(const Agent_Job_Run& run, const std::string& def)
  {
    // The outcome is the second-to-last event name, since one more event follows it; fewer than
    // two names counts as no success.
    std::vector<std::string> const names = run.names(def);
    return run.exit == 0 && names.size() >= 2 && names[names.size() - 2] == "success";
  }

  // The alerts of `def` as "id" (hex) -> params.
  static std::vector<std::pair<std::string, Value>> alerts(const Agent_Job_Run& run, const std::string& def)
  {
    // Filters to `def`'s alert events in the order they were emitted.
    std::vector<std::pair<std::string, Value>> out;
    for (const Object& e : run.events)
      if (e.at("definition").get_str() == def && e.at("event").get_str() == "alert")
        out.emplace_back(e.at("id").get_str(), e.at("params"));
    return out;
  }

  // A restore job of this process (not run): an HDFS source naming
  // `catalog_id`, options restoring to /golden on two channels with the
  // overwrite policy when `with_options`. Its events go to `events_`.
  Job_var in_process_job(const std::string& id, const std::string& catalog_id, bool with_options,
                         int subtype = 1)
  {
    // Builds the same definition the JSON form of `definition` describes, but as objects, so the
    // executor can be driven step by step.
    Job_Definition_var def(new Job_Definition());
    def->id(id);
    def->type(2);
    // The default 1 gives a plain restore; tests pass JOB_DEFINITION_SUBTYPE_DR_TEST for a
    // disaster-recovery test.
    def->subtype(subtype);
    def->host_id(HOST_ID);
    def->max_seconds_retry(5);
    auto* source = new Hadoop_Restore_Job_Source();
    source->name("HDFS");
    source->catalog_id_ = catalog_id;
    source->backup_minor_resource_id_ = servant_test::Set_Place().minor_resource_id;  // for a test
    def->source(Job_Source_var(source));
    // Without options the executor falls back to the option defaults, which
    // DefaultsWithoutOptionsAndNoStandaloneTest checks.
    if (with_options) {
      auto* options = new Hadoop_Restore_Job_Options();
      options->location_ = "/golden";
      options->channels_ = 2;
      // Standalone is asked for here; a disaster-recovery test must still report it as false.
      options->standalone_ = true;
      options->existing_ = MTF_FS::PCT_EXISTING_OVERWRITE;
      def->options(Job_Options_var(options));
    }
    Job_var job(new Job(def));
    // Every in-process job shares one sink, so its alerts add up across jobs in the same test.
    job->set_event_sink(events_);
    return job;
  }

  // Events of in-process jobs.
  struct Event_Log : Job_Event_Sink {
    void job_event(const Object& event) override
    {
      std::lock_guard<std::mutex> guard(lock);
      events.push_back(event);
    }
    std::vector<std::string> alert_ids()
    {
      std::lock_guard<std::mutex> guard(lock);
      std::vector<std::string> out;
      for (const Object& e : events)
        if (e.at("event").get_str() == "alert")
          out.push_back(e.at("id").get_str());
      return out;
    }
    std::mutex lock;
    std::vector<Object> events;
  };

  // Held by shared pointer so jobs can keep the sink alive.
  std::shared_ptr<Event_Log> events_ = std::make_shared<Event_Log>();
  std::string settings_;
  // Uuid of the latest full set; it has a value only after backup_and_commit(nullptr).
  std::string incarnation_;
  // Metadata of the latest committed set; commit_as copies it.
  Object meta_;
  // Three files of different sizes, modes and owners, one of them with mode 0, a second apart in
  // mtime.
  std::vector<Seeded> const tree_{
      {"/data/a/one", servant_test::pattern(300000, 1), 0640, "alice", T0_MS},
      {"/data/a/b/two", servant_test::pattern(5000, 2), 0600, "bob", T0_MS + 1000},
      {"/data/a/zero", servant_test::pattern(10, 3), 0, "alice", T0_MS + 2000},
  };
};

TEST_F(Restore_Job, FullAndIncrementalSetsByCatalogIdAndByPoolAndSeq)
{
  Committed const full = backup_and_commit(nullptr);
  ASSERT_FALSE(full.catalog_id.empty());
  // What the incremental backup sees: one file changed, one new.
  std::vector<Seeded> const changed{
      {"/data/a/b/two", servant_test::pattern(7000, 4), 0604, "carol", T0_MS + 5000},
      {"/data/a/c/three", servant_test::pattern(20000, 5), 0660, "bob", T0_MS + 6000},
  };
  seed(changed);
  Committed const incr = backup_and_commit(&full);
  ASSERT_FALSE(incr.catalog_id.empty());
  // After the incremental: one and zero unchanged, two replaced and three added.
  std::vector<Seeded> after{tree_[0], changed[0], tree_[2], changed[1]};

  struct Case {
    const char* name;
    Object source;
    const std::vector<Seeded>* files;
  } const cases[] = {
      {"full by catalog number", by_catalog_id(full.catalog_id), &tree_},
      {"incremental by uuid", by_catalog_id(incr.uuid), &after},
      {"full by pool and seq", by_pool_and_seq("pool-1", full.seq), &tree_},
      {"incremental by pool and seq", by_pool_and_seq("pool-1", incr.seq), &after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new definition id and target per case, so no restore lands on another's files.
    std::string const def = unique("restore");
    std::string const target = "/" + def;
    Agent_Job_Run run = run_job(definition(def, c.source, target));
    ASSERT_TRUE(succeeded(run, def)) << run.err;
    EXPECT_TRUE(alerts(run, def).empty());
    expect_tree(target, *c.files);
  }
}

TEST_F(Restore_Job, DisasterRecoveryTestRestoresOnlyANewerSet)
{
  Committed const full = backup_and_commit(nullptr);
  std::string const def = unique("dr");
  // The source names no set, only the minor resource, so the test itself chooses the newest set.
  Object const source{{"name", "HDFS"}, {"backup_minor_resource_id", servant_test::Set_Place().minor_resource_id}};

  // First test: nothing saved yet, so the newest set is restored and the
  // context saved.
  Agent_Job_Run run = run_job(definition(def, source, "/dr-1", "dr_test"));
  ASSERT_TRUE(succeeded(run, def)) << run.err;
  expect_tree("/dr-1", tree_);
  Value state = backupd_->state();
  // The context saved on the peer, keyed by definition id, records which set was tested.
  const Object& saved = state.get_obj().at("dr_contexts").get_obj().at(def).get_obj();
  EXPECT_EQ(saved.at("uuid").get_str(), full.uuid);
  EXPECT_EQ(saved.at("seq").get_int64(), full.seq);
  EXPECT_EQ(saved.at("uri").get_str(), servant_test::Set_Place().uri_prefix);
  EXPECT_EQ(saved.at("update").get_bool(), true);

  // Read back by the next test: the same set, no update, no servant call.
  run = run_job(definition(def, source, "/dr-2", "dr_test"));
  ASSERT_TRUE(succeeded(run, def)) << run.err;
  // No /dr-2 directory proves the second test restored nothing.
  EXPECT_FALSE(fs_.cluster().exists("/dr-2"));
  EXPECT_FALSE(run.logged("hadoop.restore"));

  // A newer set makes the next test restore again; one question to the
  // backup server names both the set and its pool.
  seed({{"/data/a/one", servant_test::pattern(1000, 9), 0640, "alice", T0_MS + 9000}});
  Committed const incr = backup_and_commit(&full);
  // Cleared so the request counts below only cover the third test.
  ASSERT_TRUE(backupd_->clear_requests());
  run = run_job(definition(def, source, "/dr-3", "dr_test"));
  ASSERT_TRUE(succeeded(run, def)) << run.err;
  EXPECT_TRUE(fs_.cluster().read_file("/dr-3/data/a/one") == servant_test::pattern(1000, 9));
  std::vector<test_peers::Backup_Server_Peer::Request_Record> const calls = backupd_->requests();
  // Each of these two methods is called exactly once during the third test.
  for (const char* method : {"dr_test.context.load", "dr_test.seqs"})
    EXPECT_EQ(1, std::count_if(calls.begin(), calls.end(), [method](const auto& r) { return r.rpc_method == method; }))
        << method;
  state = backupd_->state();
  // The saved context now names the incremental set.
  EXPECT_EQ(state.get_obj().at("dr_contexts").get_obj().at(def).get_obj().at("uuid").get_str(), incr.uuid);
}

// Each failure the run must name: the alert written and the outcome.
TEST_F(Restore_Job, FailuresRaiseTheirAlerts)
{
  Committed const full = backup_and_commit(nullptr);
  // Hive and HBase sets for the same incarnation, so the Hive and HBase cases below reach their
  // own lookups.
  commit_as<Hive_Backup_Set>([](const Object& m, Hive_Backup_Set& s) { return build_hive_catalog(m, s); });
  commit_as<HBase_Backup_Set>([](const Object& m, HBase_Backup_Set& s) { return build_hbase_catalog(m, s); });

  // An empty `alert` means the run must fail without an alert; a null `params` is what an alert
  // without arguments carries.
  struct Case {
    const char* name;
    Object source;
    const char* alert;
    Value params;
    const char* logged;
  } const cases[] = {
      {"no such set", by_catalog_id("no-such-set"), "0x000000000000002c", Value(),
       "Failed to restore hadoop: failed to get catalogs"},
      {"no such pool", by_pool_and_seq("pool-gone", full.seq), "0x0000000000000030", Value(Array{"pool-gone"}),
       "Failed to restore hadoop: storage pool 'pool-gone' is not found"},
      {"no incarnation for the seq", by_pool_and_seq("pool-1", full.seq + 40), "0x70000031c0000007", Value(),
       "Failed to restore hadoop: failed to get incarnation"},
      {"no Hive incarnation for the seq", by_pool_and_seq("pool-1", full.seq + 40, "Hive"), "0x70000031c0000007",
       Value(), "Failed to restore hive: failed to get incarnation."},
      {"no HBase incarnation for the seq: no alert", by_pool_and_seq("pool-1", full.seq + 40, "HBase"), "", Value(),
       "Failed to restore hbase: failed to get incarnation."},
      {"Hive set of a cluster without Hive service: no alert", by_catalog_id(full.catalog_id, "Hive"), "",
       Value(), "hives is NULL"},
      {"HBase set of a cluster without HBase service: no alert", by_catalog_id(full.catalog_id, "HBase"), "",
       Value(), "hbases is NULL"},
      {"a kind of no known name", by_catalog_id(full.catalog_id, "Ozone"), "0x70000031c0000008", Value(),
       "Restore source kind 'Ozone' is none of HDFS, file, Hive, HBase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const def = unique("fail");
    Agent_Job_Run run = run_job(definition(def, c.source, "/" + def));
    EXPECT_EQ(run.exit, 1);
    std::vector<std::string> const names = run.names(def);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "failure");
    auto const raised = alerts(run, def);
    EXPECT_TRUE(run.logged(c.logged)) << run.err;
    // The expected log line is checked first, so every case, with or without an alert, must log
    // its reason.
    if (*c.alert == '\0') {
      EXPECT_TRUE(raised.empty());
      continue;
    }
    ASSERT_EQ(raised.size(), 1u) << run.err;
    EXPECT_EQ(raised[0].first, c.alert);
    EXPECT_EQ(raised[0].second, c.params);
  }

  // The servant fails: the set's data file is gone.
  std::remove(data_file(static_cast<std::uint32_t>(full.seq), 0).c_str());
  std::string const def = unique("fail");
  Agent_Job_Run run = run_job(definition(def, by_catalog_id(full.uuid), "/" + def));
  EXPECT_EQ(run.exit, 1);
  auto const raised = alerts(run, def);
  ASSERT_EQ(raised.size(), 1u) << run.err;
  EXPECT_EQ(raised[0].first, "0x70000031c0000008");
  EXPECT_TRUE(run.logged("Failed to restore hdfs.")) << run.err;
}

// The wait for a merging MTF pool ends when the job is asked to stop; a
// servant failure while the job is cancelled is no alert.
TEST_F(Restore_Job, StoppingJobsEndTheMergeWaitAndRaiseNoRestoreAlert)
{
  Committed const full = backup_and_commit(nullptr);
  servant_test::Set_Place const place;
  // An MTF pool, the only kind whose restore waits on merging.
  ASSERT_TRUE(backupd_->put_pool(place.pool_uuid, root_.root() + "/pool", "mtf"));
  // With -1 the pool stays merging through the loop, so only the job's stop state can end the
  // wait.
  ASSERT_TRUE(backupd_->set_merging(place.pool_uuid, place.minor_resource_id, -1));
  for (Job_State state : {JOB_STATE_CANCELING, JOB_STATE_PAUSING, JOB_STATE_ABORTING}) {
    SCOPED_TRACE(state);
    Job_var job = in_process_job("merge-wait", full.catalog_id, true);
    hadoop::Restore_Executor executor(*job);
    // The set must be located before its params are collected; the state is changed only
    // afterwards, so the location step itself runs normally.
    ASSERT_TRUE(executor.locate_set());
    job->activity().state = state;
    test_support::Log_Capture log;
    Object params;
    EXPECT_FALSE(executor.collect_hdfs_params(params));
    EXPECT_TRUE(log.contains(LM_ERROR, "Stopped waiting for pool 'pool-1' to finish merging")) << log.text();
  }
  // Merging ends here, so the jobs below do not wait.
  ASSERT_TRUE(backupd_->set_merging(place.pool_uuid, place.minor_resource_id, 0));

  Job_var job = in_process_job("cancelled", full.catalog_id, true);
  hadoop::Restore_Executor executor(*job);
  job->activity().state = JOB_STATE_CANCELING;
  Object empty;
  test_support::Log_Capture log;
  // The empty params make the servant fail; because the job is canceling, no alert is raised.
  EXPECT_FALSE(executor.execute_hdfs_restore(empty));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to restore hdfs.")) << log.text();
  EXPECT_TRUE(events_->alert_ids().empty());
  // A run once asked to stop stays so until its next start: the failure of
  // a run that was never stopped is another run's.
  Job_var running = in_process_job("running", full.catalog_id, true);
  hadoop::Restore_Executor unstopped(*running);
  running->activity().state = JOB_STATE_RUNNING;
  EXPECT_FALSE(unstopped.execute_hdfs_restore(empty));
  EXPECT_EQ(events_->alert_ids(), std::vector<std::string>{"0x70000031c0000008"});
}

// Without options: one channel, no location, the defaults of the options
// record; a disaster-recovery test never restores standalone.
TEST_F(Restore_Job, DefaultsWithoutOptionsAndNoStandaloneTest)
{
  Committed const full = backup_and_commit(nullptr);
  Job_var bare = in_process_job("bare", full.catalog_id, false);
  hadoop::Restore_Executor executor(*bare);
  Object params;
  ASSERT_TRUE(executor.locate_set());
  ASSERT_TRUE(executor.collect_hdfs_params(params));
  // With no options: one channel, an empty location, existing policy 10 and no path conversion.
  EXPECT_EQ(params.at("concurrent"), Value(1));
  EXPECT_EQ(params.at("target_location"), Value(""));
  EXPECT_EQ(params.at("existing_policy"), Value(10));
  EXPECT_EQ(params.at("path_converter_params"), Value(Object{{"type", "none"}, {"location", ""}}));

  // Options that ask for standalone, on a disaster-recovery test subtype.
  Job_var test = in_process_job("standalone-test", full.catalog_id, true, JOB_DEFINITION_SUBTYPE_DR_TEST);
  hadoop::Restore_Executor dr(*test);
  params.clear();
  ASSERT_TRUE(dr.locate_set());
  ASSERT_TRUE(dr.collect_hdfs_params(params));
  EXPECT_EQ(params.at("standalone"), Value(false));
  EXPECT_EQ(params.at("uri_prefix"), Value(servant_test::Set_Place().uri_prefix));
  EXPECT_EQ(params.at("backup_seq"), Value(full.seq));
}

// The "hadoop.restore" params of a set in a pool of each url form, as the
// executor builds them, against golden JSON; then the same restore through
// `agent job`, which must succeed on every form.
class Restore_Job_Pool_Forms : public Restore_Job, public ::testing::WithParamInterface<const char*> {
protected:
  // Run-dependent values become placeholders.
  Object normalized(Object params) const
  {
    // Run-dependent values become fixed placeholders, so the params compare equal to the
    // checked-in golden file.
    params["cluster_info"] = "<cluster_info>";
    params["access_key"] = "<access_key>";
    Object& env = params.at("env").get_obj();
    env["access_key"] = "<access_key>";
    env["backupd_port"] = 0;
    // A string that starts with the temp root gets "<root>" in its place, e.g. root "/tmp/r" turns
    // "/tmp/r/pool" into "<root>/pool".
    for (auto& member : env)
      if (member.second.type() == json_spirit::str_type && member.second.get_str().rfind(root_.root(), 0) == 0)
        member.second = "<root>" + member.second.get_str().substr(root_.root().size());
    // Only some forms carry these options; every value is a per-run session value.
    if (params.count("lanfree_extra_options") != 0)
      for (auto& option : params.at("lanfree_extra_options").get_obj())
        option.second = "<session>";
    return params;
  }

  Object executor_params(const std::string& catalog_id)
  {
    // EXPECT rather than ASSERT, because this helper returns a value.
    Job_var job = in_process_job("golden", catalog_id, true);
    hadoop::Restore_Executor executor(*job);
    Object params;
    EXPECT_TRUE(executor.locate_set());
    EXPECT_TRUE(executor.collect_hdfs_params(params));
    return params;
  }
};

TEST_P(Restore_Job_Pool_Forms, ParamsMatchGoldenJSONAndTheRestoreSucceeds)
{
  std::string const scheme = GetParam();
  servant_test::Set_Place const place;
  Committed const full = backup_and_commit(nullptr);
  // The pool is replaced by one of this url form, under the fixture's root.
  ASSERT_TRUE(backupd_->put_pool(place.pool_uuid, root_.root() + "/pool", scheme));
  // A merge in progress first: the restore waits for it on an MTF pool.
  if (scheme == "mtf") {
    // Two merge rounds left; the executor should query until none are left, which takes three
    // queries.
    ASSERT_TRUE(backupd_->set_merging(place.pool_uuid, place.minor_resource_id, 2));
  }
  // Taken as a baseline, so only the executor's queries are counted.
  long const queries_before = backupd_->state().get_obj().at("merge_queries").get_int64();

  Object const params = normalized(executor_params(full.catalog_id));
  Value state = backupd_->state();
  long const queries = state.get_obj().at("merge_queries").get_int64() - queries_before;
  EXPECT_EQ(queries, scheme == "mtf" ? 3 : 0);
  if (scheme == "mtf") {
    EXPECT_EQ(state.get_obj().at("merging").get_array().at(0).get_obj().at("left").get_int64(), 0);
    // Reset so the later run through `agent job` does not wait.
    ASSERT_TRUE(backupd_->set_merging(place.pool_uuid, place.minor_resource_id, 0));
  }

  std::string const golden_path =
    std::string(HADOOP_SOURCE_DIR) + "/tests/hadoop/servant/golden/restore_params_" + scheme + ".json";
  // With UPDATE_GOLDEN set, the golden file is rewritten before it is read, so that run always
  // matches.
  if (std::getenv("UPDATE_GOLDEN") != nullptr)
    std::ofstream(golden_path) << JSON_Dump(Value(params), true).str() << "\n";
  std::ifstream in(golden_path);
  std::stringstream text;
  text << in.rdbuf();
  Value golden;
  // A missing or unreadable golden file fails here.
  ASSERT_TRUE(loads_json(text.str(), golden)) << golden_path;
  EXPECT_EQ(Value(params), golden) << JSON_Dump(Value(params), true).str();

  std::string const id = unique("form");
  // The same set through the whole agent, which must restore the seeded tree for this form.
  Agent_Job_Run run = run_job(definition(id, by_catalog_id(full.catalog_id), "/" + id));
  ASSERT_TRUE(succeeded(run, id)) << run.err;
  expect_tree("/" + id, tree_);
}

// One instance for each pool url form.
INSTANTIATE_TEST_SUITE_P(Forms, Restore_Job_Pool_Forms, ::testing::Values("file", "mtf", "v5t", "lanfree"));

}  // namespace
