// Faults under a whole backup job (`agent job` with the module's backup
// executor, the real servant, the backup-server peer and the fake cluster):
// a servant killed mid-backup, a pool that fills up or fails, NameNodes or
// the backup server gone for the whole run, a NameNode answering garbage.
// Each ends the run as a failure with an alert and commits nothing; the
// next run of the definition, the fault gone, succeeds.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/json/json_text.h"
#include "host/mtf/format/write_fault.h"
#include "tests/hadoop/job/backup_job_fixture.h"
#include "tests/hadoop/servant/set_contents.h"
#include "tests/support/scoped_env.h"
#include "tests/support/servant_processes.h"

using agent_test::Agent_Job_Run;
using job_e2e::events_text;
using job_e2e::in_job_log;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class Job_Fault_Matrix : public job_e2e::Backup_Job_Cluster {
protected:
  void SetUp() override
  {
    fs_.cluster().write_file("/data/a/one", servant_test::pattern(1u << 20, 7));
    fs_.cluster().write_file("/data/b/two", "second file");
  }

  // The run of `definition` failed with alert `alert` (after the one every
  // first run raises for its missing last instance), no crash, and no set.
  void expect_failed_without_a_set(const Agent_Job_Run& run, const std::string& definition, std::uint64_t alert)
  {
    EXPECT_EQ(run.exit, 1) << run.err;  // a crash would show as another status
    std::vector<std::string> const names = run.names(definition);
    ASSERT_GE(names.size(), 2u) << run.err;
    EXPECT_EQ(names[names.size() - 2], "failure") << run.err;
    EXPECT_EQ(job_e2e::alerts_of(run, definition),
              (std::vector<std::string>{job_e2e::alert_text(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE),
                                        job_e2e::alert_text(alert)}));
    EXPECT_TRUE(committed_sets().empty());
  }

  // The same definition, the fault gone: one set committed.
  void expect_next_run_succeeds(const Value& definition)
  {
    Agent_Job_Run const again = run({definition});
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(committed_sets().size(), 1u);
  }

  // The name of the first snapshot the NameNode took.
  std::string first_snapshot()
  {
    for (const auto& r : fs_.http().requests())
      if (r.op == "CREATESNAPSHOT" && r.status == 200)
        return r.query.at("snapshotname");
    return std::string();
  }

  std::size_t ops(const std::string& op)
  {
    std::size_t n = 0;
    for (const auto& r : fs_.http().requests())
      n += r.op == op && r.status == 200;
    return n;
  }
};

// A loopback port nobody listens on (bound, then closed).
unsigned short closed_port()
{
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  unsigned short port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

TEST_F(Job_Fault_Matrix, TheSnapshotOfARunWhoseServantWasKilledIsRemovedByTheNextRun)
{
  fs_.cluster().allow_snapshot("/data");
  Value const definition = backup_definition("def-killed", "full", Object{{"snapshot", true}});
  std::string const hold = fs_test::hold_first_snapshot_read(fs_.cluster(), "/data");
  std::size_t killed = 0;
  Agent_Job_Run const first = run({definition}, [&](pid_t) {
    if (fs_.cluster().wait_held(hold))
      for (pid_t servant : test_support::servants_of(root_.root()))
        killed += ::kill(servant, SIGKILL) == 0;
    fs_.cluster().release(hold);
  });
  ASSERT_EQ(killed, 1u) << first.err;
  expect_failed_without_a_set(first, "def-killed", AGENT_HADOOP_ERROR_FAILED_TO_BACKUP_DATA);
  EXPECT_TRUE(in_job_log(first, "def-killed", "without a reply to 'hadoop.backup'")) << events_text(first);
  std::string const left = first_snapshot();
  ASSERT_FALSE(left.empty());
  EXPECT_TRUE(fs_.cluster().exists("/data/.snapshot/" + left));

  Agent_Job_Run const next = run({definition});
  EXPECT_EQ(next.exit, 0) << next.err;
  EXPECT_TRUE(in_job_log(next, "def-killed",
                         "Removing snapshot '" + left + "' of '/data' left by an earlier run of this definition."))
      << events_text(next);
  EXPECT_FALSE(fs_.cluster().exists("/data/.snapshot/" + left));
  EXPECT_EQ(ops("DELETESNAPSHOT"), 2u);  // the one left, then the run's own
  ASSERT_EQ(committed_sets().size(), 1u);
  EXPECT_TRUE(read_set(committed_sets().front()).size() == 2u);
}

TEST_F(Job_Fault_Matrix, APoolFullOrFailingMidRunFailsTheJobAndCommitsNothing)
{
  Value const definition = backup_definition("def-pool", "full");
  struct Case {
    const char* fault;
    const char* logged;
  } const cases[] = {
      {"ENOSPC:65536", "No space left on device"},
      {"EIO:65536", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    test_support::Scoped_Env fault(MTF::format::POOL_WRITE_FAULT_ENV, c.fault);
    Agent_Job_Run const r = run({definition});
    expect_failed_without_a_set(r, "def-pool", AGENT_HADOOP_ERROR_FAILED_TO_BACKUP_DATA);
    EXPECT_TRUE(in_job_log(r, "def-pool", c.logged)) << events_text(r);
  }
  expect_next_run_succeeds(definition);
}

TEST_F(Job_Fault_Matrix, NameNodesDownForTheWholeRunFailItWithinTheRetryBudget)
{
  Value const definition = backup_definition("def-nn-down", "full");  // max_seconds_retry 5, scaled
  for (const char* nn : {"nn1", "nn2"})
    fs_.cluster().set_state(nn, "down");
  Agent_Job_Run const r = run({definition});
  expect_failed_without_a_set(r, "def-nn-down", AGENT_HADOOP_ERROR_FAILED_TO_GET_CLUSTER_INFO);
  EXPECT_TRUE(in_job_log(r, "def-nn-down", "Failed to find active namenode")) << events_text(r);
  for (const char* nn : {"nn1", "nn2"})
    fs_.cluster().set_state(nn, nn == std::string("nn1") ? "active" : "standby");
  expect_next_run_succeeds(definition);
}

TEST_F(Job_Fault_Matrix, TheBackupServerDownForTheWholeRunFailsIt)
{
  std::string const settings = root_.root() + "/unreachable-settings.json";
  Object const unreachable{{"name", "agent-e2e"},
                           {"access_key", "not-the-peers-key"},
                           {"backupd", Object{{"host", "127.0.0.1"}, {"port", closed_port()}, {"ssl", false}}}};
  std::ofstream(settings) << JSON_Dump(Value(unreachable), true).str();
  ::chmod(settings.c_str(), 0600);
  Agent_Job_Run const r =
      agent_test::run_agent_job(root_.root(), {backup_definition("def-no-server", "full")}, nullptr, settings);
  EXPECT_EQ(r.exit, 1) << r.err;
  std::vector<std::string> const names = r.names("def-no-server");
  ASSERT_GE(names.size(), 2u) << r.err;
  EXPECT_EQ(names[names.size() - 2], "failure") << r.err;
  // Its retries used up (the budget scaled for tests), the run says why.
  EXPECT_TRUE(in_job_log(r, "def-no-server", "Retry(2)")) << events_text(r);
  EXPECT_TRUE(in_job_log(r, "def-no-server", "'pool.query': no answer from the backup server")) << events_text(r);
  // The pool could not be read: its alert names the pool.
  EXPECT_EQ(job_e2e::alerts_of(r, "def-no-server"), std::vector<std::string>{"0x0000000000000030"}) << events_text(r);
  EXPECT_TRUE(committed_sets().empty());
}

TEST_F(Job_Fault_Matrix, ANameNodeAnsweringGarbageFailsTheJobWithAnAlert)
{
  Value const definition = backup_definition("def-garbage", "full", Object{{"snapshot", true}});
  fs_.cluster().allow_snapshot("/data");
  fs_.http().answer_garbage("<html><body>502 Bad Gateway</body></html>\n{\"beans\": [");
  Agent_Job_Run const r = run({definition});
  expect_failed_without_a_set(r, "def-garbage", AGENT_HADOOP_ERROR_FAILED_TO_GET_CLUSTER_INFO);
  EXPECT_TRUE(r.logged("Failed to parse the JSON answer of GET")) << r.err;
  fs_.http().clear_garbage();
  expect_next_run_succeeds(definition);
}

}  // namespace
