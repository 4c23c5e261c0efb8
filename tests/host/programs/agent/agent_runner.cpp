/*
 * Runs the agent binary as a child with debug logging, feeding it arguments and JSON files written
 * into a work directory, and returns its exit status, its output and its stderr log. run_agent is
 * the shared path. It starts the process, optionally reports the pid, hands each output line to a
 * callback until reading stops, then waits for exit and reads the log file back. The servant and
 * request helpers write one params file and parse the whole output as one JSON document.
 * run_agent_job writes one file per definition, parses each line as an event object, and calls an
 * optional hook either at spawn or at the first accepted event. A counter tags every file, so
 * overlapping runs sharing a work directory do not collide.
 */
#include "tests/host/programs/agent/agent_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/json/json_text.h"
#include "testing/peer_support/peer_process.h"

namespace agent_test {

namespace {

// A run waits this long for each line and for the exit: enough for a backup
// under the sanitizers, short enough to end a hung run.
const int RUN_TIMEOUT_MS = 120000;

// Runs may overlap (parallel agents): each gets its own files.
std::string next_tag()
{
  // Being atomic, concurrent callers each get a distinct value; the first tag is "1".
  static std::atomic<int> serial{0};
  return std::to_string(++serial);
}

std::string write_json(const std::string& path, const json_spirit::Value& value)
{
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its path is handed to the agent.
  std::ofstream(path) << JSON_Dump(value, true).str();
  return path;
}

// Runs the agent with `args`; `spawned`, when given, is called with the
// process once it runs; each line of its standard output goes to `line`
// (with the process, to signal it); its exit status and log.
int run_agent(const std::vector<std::string>& args, const std::string& err_file,
              const std::function<void(test_peers::Peer_Process&, const std::string&)>& line, std::string& log,
              const std::function<void(pid_t)>& spawned = nullptr)
{
  std::vector<std::string> argv{std::string(HADOOP_BINARY_DIR) + "/agent", "-l", "debug"};
  argv.insert(argv.end(), args.begin(), args.end());
  test_peers::Peer_Process p;
  if (!p.start(argv, {}, err_file)) {
    ADD_FAILURE() << "cannot start the agent";
    return -1;
  }
  // Called before any output is read, so the hook sees the process from its start.
  if (spawned)
    spawned(p.pid());
  // Each line is waited for up to RUN_TIMEOUT_MS; the loop ends when read_line returns false.
  for (std::string text; p.read_line(text, RUN_TIMEOUT_MS);)
    line(p, text);
  int const exit = p.wait_exit(RUN_TIMEOUT_MS);
  // Read only after the exit, so the log holds everything the agent wrote.
  std::ifstream err(err_file);
  std::stringstream ss;
  ss << err.rdbuf();
  log = ss.str();
  return exit;
}

// agent OPTIONS... COMMAND METHOD PARAMS_FILE, its output read as one JSON document.
Agent_Run run_agent_method(const std::string& work_dir, const std::vector<std::string>& options,
                           const std::string& command, const std::string& method, const json_spirit::Value& params)
{
  std::string const tag = next_tag();
  std::string const params_file = write_json(work_dir + "/params." + tag + ".json", params);
  std::vector<std::string> args = options;
  // The command, method and params file come after the options.
  args.insert(args.end(), {command, method, params_file});
  Agent_Run run;
  std::string text;
  // Lines are re-joined with newlines so that the whole output can be parsed as one document.
  run.exit = run_agent(args, work_dir + "/agent." + tag + ".err",
                       [&text](test_peers::Peer_Process&, const std::string& line) { text += line + "\n"; },
                       run.err);
  // A parse failure is recorded without stopping the test; the exit status and log are still
  // returned.
  EXPECT_TRUE(loads_json(text, run.out)) << method << ": " << text;
  return run;
}

}  // namespace

Agent_Run run_agent_servant(const std::string& work_dir, const std::string& method,
                            const json_spirit::Object& params)
{
  return run_agent_method(work_dir, {}, "servant", method, json_spirit::Value(params));
}

Agent_Run run_agent_request(const std::string& work_dir, const std::string& method,
                            const json_spirit::Value& params, const std::vector<std::string>& options)
{
  return run_agent_method(work_dir, options, "request", method, params);
}

Agent_Job_Run run_agent_job(const std::string& work_dir, const std::vector<json_spirit::Value>& definitions,
                            const std::function<void(pid_t)>& on_start, const std::string& settings, Call_On when,
                            const Event_Filter& first)
{
  std::string const tag = next_tag();
  std::vector<std::string> args;
  // "-s" and the settings come before "job", and only when settings are given.
  if (!settings.empty())
    args = {"-s", settings};
  args.push_back("job");
  for (std::size_t i = 0; i < definitions.size(); ++i)
    args.push_back(write_json(work_dir + "/definition." + tag + "." + std::to_string(i) + ".json", definitions[i]));
  Agent_Job_Run run;
  bool called = false;
  run.exit = run_agent(args, work_dir + "/agent." + tag + ".err",
                       [&](test_peers::Peer_Process& p, const std::string& line) {
                         json_spirit::Value event;
                         EXPECT_TRUE(loads_json(line, event) && event.type() == json_spirit::obj_type) << line;
                         // A line that is not an object fails the expectation above and is left
                         // out of events.
                         if (event.type() != json_spirit::obj_type)
                           return;
                         // The hook is called at most once, only in FIRST_EVENT mode, on the first
                         // event the filter accepts (or the first event at all if there is no
                         // filter), and before that event is stored.
                         if (!called && on_start && when == Call_On::FIRST_EVENT &&
                             (!first || first(event.get_obj()))) {
                           called = true;
                           on_start(p.pid());
                         }
                         run.events.push_back(event.get_obj());
                       },
                       run.err, when == Call_On::SPAWN ? on_start : nullptr);
  return run;
}

// Returns the event names of one definition in the order they arrived, skipping events of other
// definitions.
std::vector<std::string> Agent_Job_Run::names(const std::string& definition) const
{
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.at("definition").get_str() == definition)
      out.push_back(e.at("event").get_str());
  return out;
}

}  // namespace agent_test
