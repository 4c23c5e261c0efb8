// `agent job`: definitions go through the module's exported parsers and
// job creator, and the run's events come out as JSON lines.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "host/json/json_text.h"
#include "tests/host/programs/agent/agent_runner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using agent_test::Agent_Job_Run;
using agent_test::run_agent_job;

namespace {

json_spirit::Value parse(const std::string& text)
{
  json_spirit::Value v;
  EXPECT_TRUE(loads_json(text, v)) << text;
  return v;
}

json_spirit::Value backup_definition(const std::string& id, const std::string& options = R"(, "options": {"channels": 2})")
{
  return parse(R"({"id": ")" + id + R"(", "uid": "0f8fad5b-d9cb-469f-a165-70867728950e", "type": 1,
      "subtype": "full", "backup_protection_password": "Pr0tect-Me",
      "scripts": {"pre_action": "echo backup pre-action"},
      "source": {"id": "resource", "name": "HDFS", "minor_resource_id": "minor", "minor_resource_name": "n"})" +
               options + "}");
}

json_spirit::Value restore_definition(const std::string& id)
{
  return parse(R"({"id": ")" + id + R"(", "type": 2, "source": {"catalog_id": "c1", "entries": [{"dir": "/a"}]},
      "options": {"location": "/restored", "existing": "skip", "path_converter": {"type": "strip", "value": 1}}})");
}

// The text of the last "log" event before the outcome of `definition`.
std::string last_log_before_outcome(const Agent_Job_Run& run, const std::string& definition)
{
  std::string last;
  for (const auto& e : run.events) {
    if (e.at("definition").get_str() != definition)
      continue;
    if (e.at("event").get_str() == "log")
      last = e.at("text").get_str();
    if (e.at("event").get_str() == "failure" || e.at("event").get_str() == "canceled")
      break;
  }
  return last;
}

class Agent_Job : public ::testing::Test {
protected:
  test_support::Temp_Dir dir_;
  test_support::Scoped_Env root_{"VANTREL3_ROOT", dir_.path()};
};

}  // namespace

// Without host settings there is no backup server: the backup ends at its
// first question to it, the restore at its executor.
TEST_F(Agent_Job, BackupAndRestoreRunThroughTheModuleAndFailWithoutABackupServer)
{
  Agent_Job_Run run = run_agent_job(dir_.path(), {backup_definition("b-1"), restore_definition("r-1")});
  EXPECT_EQ(run.exit, 1) << run.err;
  for (const char* def : {"b-1", "r-1"}) {
    auto names = run.names(def);
    ASSERT_GE(names.size(), 3u) << def;
    EXPECT_EQ(names.front(), "start") << def;
    EXPECT_EQ(names[names.size() - 2], "failure") << def;
    EXPECT_EQ(names.back(), "complete") << def;
  }
  EXPECT_EQ(last_log_before_outcome(run, "b-1"), "Failed to get pool info with, pool_uuid='', device uuid=''");
  // No backup server to name the set.
  EXPECT_EQ(last_log_before_outcome(run, "r-1"), "Failed to restore hadoop: failed to get catalogs");
  auto backup = run.names("b-1");
  EXPECT_NE(std::find(backup.begin(), backup.end(), "log"), backup.end());
  EXPECT_TRUE(run.logged("Failed to get pool info"));
  // The protection password is neither printed nor logged.
  for (const auto& e : run.events)
    EXPECT_EQ(JSON_Dump(json_spirit::Value(e), false).str().find("Pr0tect-Me"), std::string::npos);
  EXPECT_EQ(run.err.find("Pr0tect-Me"), std::string::npos);
}

TEST_F(Agent_Job, WithoutOptionsABackupFailsWithALogLineAndARestoreTakesTheDefaults)
{
  Agent_Job_Run run = run_agent_job(
    dir_.path(), {backup_definition("b-2", ""), parse(R"({"id": "r-2", "type": 2, "source": {"catalog_id": "c"}})")});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(last_log_before_outcome(run, "b-2"), "Backup job definition 'b-2' has no options; nothing is backed up.");
  EXPECT_EQ(last_log_before_outcome(run, "r-2"), "Failed to restore hadoop: failed to get catalogs");
}

TEST_F(Agent_Job, RefusedDefinitionsExitTwoAndNothingRuns)
{
  struct Case {
    const char* name;
    json_spirit::Value definition;
    const char* logged;
  } const cases[] = {
    {"restore source refused", parse(R"({"id": "x", "type": 2, "source": {"seq": "12"}})"),
     "the source document was refused"},
    {"unknown existing policy", parse(R"({"id": "x", "type": 2, "source": {}, "options": {"existing": "replace"}})"),
     "the options document was refused"},
    {"channels above the writer's limit", backup_definition("x", R"(, "options": {"channels": 300})"),
     "Invalid channels '300' in backup job options: not an integer from 0 to 256."},
    {"restore channels above what a set is read with",
     parse(R"({"id": "x", "type": 2, "source": {}, "options": {"channels": 18446744073709551616}})"),
     "in restore job options: not an integer from 0 to 256."},
    {"missing required source key",
     parse(R"({"id": "x", "type": 1, "source": {"id": "r", "minor_resource_id": "m"}})"),
     "lack of 'minor_resource_name'"},
    {"no id", parse(R"({"type": 1, "source": {}})"), "\"id\" is missing"},
    {"a type the module has no job for", parse(R"({"id": "x", "type": 3, "source": {}})"),
     "the module runs no job of type 3"},
    {"not an object", parse(R"([1, 2])"), "not a JSON object"},
    {"the same id twice", restore_definition("ok"), "also another definition's"},
  };
  for (const auto& c : cases) {
    Agent_Job_Run run = run_agent_job(dir_.path(), {restore_definition("ok"), c.definition});
    EXPECT_EQ(run.exit, 2) << c.name;
    EXPECT_TRUE(run.events.empty()) << c.name;
    EXPECT_TRUE(run.logged(c.logged)) << c.name << ": " << run.err;
  }
}

TEST_F(Agent_Job, SigtermCancelsTheRunningJob)
{
  json_spirit::Value def = backup_definition("b-3");
  // The pre-action outlasts any wait for the signal: only the stop ends it.
  def.get_obj()["scripts"] = parse(R"({"pre_action": "sleep 600"})");
  Agent_Job_Run run = run_agent_job(dir_.path(), {def}, [](pid_t agent) { ::kill(agent, SIGTERM); });
  EXPECT_EQ(run.exit, 3) << run.err;
  // The log event tells that the stop ended the pre-action.
  EXPECT_EQ(run.names("b-3"), (std::vector<std::string>{"start", "log", "canceled", "complete"}));
  EXPECT_EQ(last_log_before_outcome(run, "b-3"), "A script of the job definition failed: ended on a stop request.");
}

// A stop while a script of the definition runs ends the script with what it
// started (its process group), at once or, for a script that ignores
// SIGTERM, after the grace period; the job ends canceled. A precondition
// ended so did not answer "not now": the run is canceled before it starts.
TEST_F(Agent_Job, SigtermEndsARunningScriptAndWhatItStarted)
{
  struct Case {
    const char* name;
    const char* scripts;  // PIDS is replaced by the file the script's child's pid goes to
    bool started;         // whether the run got as far as its "start" event
  } const cases[] = {
    {"pre-action", R"({"pre_action": "sleep 600 & echo $! > PIDS; wait"})", true},
    {"post-action", R"({"post_action": "sleep 600 & echo $! > PIDS; wait", "run_post_action_always": true})", true},
    {"pre-action ignoring SIGTERM", R"({"pre_action": "trap '' TERM; sleep 600 & echo $! > PIDS; wait"})", true},
    {"precondition", R"({"precondition": "sleep 600 & echo $! > PIDS; wait"})", false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const pid_file = dir_.path() + "/script." + std::to_string(++serial) + ".pid";
    std::string scripts = c.scripts;
    scripts.replace(scripts.find("PIDS"), 4, pid_file);
    std::string const id = "b-s" + std::to_string(serial);
    json_spirit::Value def = backup_definition(id);
    def.get_obj()["scripts"] = parse(scripts);

    pid_t child = 0;
    auto stop_once_the_script_runs = [&pid_file, &child](pid_t agent) {
      for (int i = 0; i < 3000 && child <= 0; ++i) {
        std::ifstream(pid_file) >> child;
        if (child <= 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::kill(agent, SIGTERM);
    };
    // A precondition runs before the run reports anything.
    Agent_Job_Run run = run_agent_job(dir_.path(), {def}, stop_once_the_script_runs, std::string(),
                                      c.started ? agent_test::Call_On::FIRST_EVENT : agent_test::Call_On::SPAWN);
    ASSERT_GT(child, 0) << run.err;
    EXPECT_EQ(run.exit, 3) << run.err;
    auto const names = run.names(id);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front() == "start", c.started);
    EXPECT_EQ(names[names.size() - 2], "canceled");
    EXPECT_EQ(names.back(), "complete");
    EXPECT_EQ(last_log_before_outcome(run, id), "A script of the job definition failed: ended on a stop request.");
    // The script's child went with it (it may linger as a zombie until
    // whoever adopted it reaps it).
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string pid, comm, state;
      gone = !(stat >> pid >> comm >> state) || state == "Z";
      if (!gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "pid " << child;
    if (!gone)
      ::kill(child, SIGKILL);
  }
}
