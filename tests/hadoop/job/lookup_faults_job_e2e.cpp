// The alerts of backup and restore runs (`agent job`, the module's
// executors, the real servant, the backup-server peer and the fake
// cluster) whose cause is outside the agent: a lookup the backup server
// fails (the minor resource's entries, a Hadoop configuration upload, a
// LAN-free session, the disaster-recovery test's sets), a definition whose
// subtype no backup knows, a servant answer without the set's metadata.
// Each run fails with exactly its alert and commits nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/job/common_codes.h"
#include "host/json/json_text.h"
#include "tests/hadoop/job/backup_job_fixture.h"
#include "tests/hadoop/servant/set_contents.h"
#include "tests/support/servant_root.h"

using agent_test::Agent_Job_Run;
using job_e2e::alert_text;
using job_e2e::events_text;
using job_e2e::in_job_log;
using json_spirit::Object;
using json_spirit::Value;

namespace {

const char* const CONFIG_UPLOAD = "core-site.xml";

class Lookup_Faults : public job_e2e::Backup_Job_Cluster {
protected:
  void SetUp() override
  {
    fs_test::seed_files(fs_.cluster(), {{"/data/a/one", servant_test::pattern(4000, 1), 0644, "alice", 0}});
  }

  Value restore_definition(const std::string& id, const Object& source, const char* subtype = "full") const
  {
    return Value(Object{{"id", id},
                        {"type", 2},
                        {"subtype", subtype},
                        {"host_id", host_id_},
                        {"max_seconds_retry", 5},
                        {"source", source},
                        {"options", Object{{"location", "/" + id}, {"channels", 2}, {"existing", "overwrite"}}}});
  }

  // The cluster record as registered, every NameNode's Hadoop configuration
  // an upload of the backup server (on top of the record's own values).
  void register_cluster(bool with_config_upload)
  {
    Object cluster = fs_.record();
    if (with_config_upload) {
      Object const attrs{{"config_files", Object{{CONFIG_UPLOAD, CONFIG_UPLOAD}}}};
      for (Value& nn : cluster.at("namenodes").get_array())
        nn.get_obj()["extended_attrs"] = attrs;
      cluster.at("active_namenode").get_obj()["extended_attrs"] = attrs;
    }
    ASSERT_TRUE(backupd_->put_record("cluster", host_id_, JSON_Dump(Value(cluster), false).str()));
  }

  // The shipped servant configuration, "hadoop.backup" answered through
  // the environment probe: the real backup runs, and its answer comes back
  // wrapped, without "metadata" at its top.
  void answer_backup_without_metadata()
  {
    root_.bind("hadoop.backup", test_support::probe_library(), "_make_Env_Probe_Handler",
               {{"inner_dll", "libhadoop.so"}, {"inner_factory", "_make_JSON_RPC_Hadoop_Backup_Handler"}});
  }

  void undo_arrangements()
  {
    EXPECT_TRUE(backupd_->clear_faults());
    use_pool_scheme("file");
    register_cluster(false);
    root_.use_conf(std::string(HADOOP_SOURCE_DIR) + "/host/programs/starter/hadoop.svc.conf");
  }
};

TEST_F(Lookup_Faults, EachFailedLookupFailsTheRunWithItsAlert)
{
  // A set to restore and a last instance to continue from.
  Agent_Job_Run const first = run({backup_definition("b-first", "full")});
  ASSERT_EQ(first.exit, 0) << first.err;
  std::vector<Object> const sets = committed_sets();
  ASSERT_EQ(sets.size(), 1u);
  Object const by_catalog_id{{"name", "HDFS"}, {"catalog_id", std::to_string(sets[0].at("catalog_id").get_int64())}};
  Object const dr_source{{"name", "HDFS"}, {"backup_minor_resource_id", minor_resource_id_}};
  Value unnamed_subtype = backup_definition("b-subtype", "full");
  unnamed_subtype.get_obj()["subtype"] = 42;

  auto fail = [this](const char* key) { return [this, key] { ASSERT_TRUE(backupd_->fail(key, -1)); }; };
  auto lanfree_refused = [this] {
    use_pool_scheme("lanfree");
    ASSERT_TRUE(backupd_->fail("rpc/lanfree.prepare", -1, 200));
  };
  auto config_upload_fails = [this] {
    register_cluster(true);
    ASSERT_TRUE(backupd_->fail(std::string("upload_file/") + CONFIG_UPLOAD, -1));
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Value definition;
    std::uint64_t alert;
    const char* logged;  // in the job's log
  } const cases[] = {
      {"backup: the minor resource's entries", fail("rest/resources/minor"), backup_definition("b-entries", "full"),
       AGENT_HADOOP_ERROR_FAILED_TO_GET_BACKUP_ENTRIES, "GET /v5/r/resources/minor failed at the backup server"},
      {"backup: the configuration upload", config_upload_fails, backup_definition("b-env", "full"),
       AGENT_HADOOP_ERROR_FAILED_TO_PREPARE_AUTO_INFO, "Failed to get auth env."},
      {"backup: the LAN-free session", lanfree_refused, backup_definition("b-lanfree", "full"),
       COMMON_CODE_FAILED_TO_PREPARE_LAN_FREE, "lanfree.prepare"},
      {"backup: a subtype without a name", [] {}, unnamed_subtype, COMMON_CODE_JOB_SUBTYPE_NOT_SUPPORT,
       "Failed to get name of subtype."},
      {"backup: an answer without metadata", [this] { answer_backup_without_metadata(); },
       backup_definition("b-metadata", "full"), COMMON_CODE_FAILED_TO_GET_CATALOG,
       "Failed to get response metadata."},
      {"restore: the test's sets", fail("rpc/dr_test.seqs"), restore_definition("r-dr", dr_source, "dr_test"),
       AGENT_HADOOP_ERROR_FAILED_TO_GET_DR_TEST_SEQ, "Failed to get dr test sets by job definition."},
      {"restore: the configuration upload", config_upload_fails, restore_definition("r-env", by_catalog_id),
       AGENT_HADOOP_ERROR_FAILED_TO_PREPARE_AUTO_INFO, "Failed to get auth env."},
      {"restore: the LAN-free session", lanfree_refused, restore_definition("r-lanfree", by_catalog_id),
       COMMON_CODE_FAILED_TO_PREPARE_LAN_FREE, "Failed to collect hdfs params."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    std::string const id = c.definition.get_obj().at("id").get_str();
    Agent_Job_Run const r = run({c.definition});
    undo_arrangements();
    EXPECT_EQ(r.exit, 1) << r.err;
    std::vector<std::string> const names = r.names(id);
    ASSERT_GE(names.size(), 2u) << r.err;
    EXPECT_EQ(names[names.size() - 2], "failure") << r.err;
    EXPECT_EQ(job_e2e::alerts_of(r, id), std::vector<std::string>{alert_text(c.alert)}) << events_text(r);
    EXPECT_TRUE(in_job_log(r, id, c.logged)) << events_text(r);
    EXPECT_EQ(committed_sets().size(), 1u);
  }
}

}  // namespace
