#ifndef TESTS_HOST_PROGRAMS_AGENT_AGENT_RUNNER_H
#define TESTS_HOST_PROGRAMS_AGENT_AGENT_RUNNER_H

// Runs the real `agent` program for end-to-end suites:
//
//   agent -l debug servant METHOD PARAMS_FILE
//   agent -l debug [-s SETTINGS] job DEFINITION_FILE...
//
// The params are written to a file in `work_dir`; the child inherits this
// process's environment (VANTREL3_ROOT of the test's product root
// included). Every wait is bounded.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "host/json/value.h"

namespace agent_test {

struct Agent_Run {
  int exit = -1;
  json_spirit::Value out;  // standard output as JSON: the result, or the error's data
  std::string err;         // standard error: the agent's log with the servant's lines

  bool logged(const std::string& text) const { return err.find(text) != std::string::npos; }
};

Agent_Run run_agent_servant(const std::string& work_dir, const std::string& method,
                            const json_spirit::Object& params);

// agent -l debug OPTIONS... request METHOD PARAMS_FILE: one management
// request served in the agent process. `out` is the result, or the error as
// {"code", "message", "data"}.
Agent_Run run_agent_request(const std::string& work_dir, const std::string& method,
                            const json_spirit::Value& params, const std::vector<std::string>& options = {});

// agent -l debug job DEF... with each definition written to a file.
struct Agent_Job_Run {
  int exit = -1;
  std::vector<json_spirit::Object> events;  // one per line of standard output
  std::string err;

  bool logged(const std::string& text) const { return err.find(text) != std::string::npos; }
  // The "event" names reported for `definition`, in order.
  std::vector<std::string> names(const std::string& definition) const;
};

// When run_agent_job calls its `on_start`: once the first event line has
// arrived, or as soon as the agent runs (for what happens before any event,
// such as a precondition; the agent may not handle signals yet).
enum class Call_On { FIRST_EVENT, SPAWN };

// Which event FIRST_EVENT waits for: the first one it accepts.
using Event_Filter = std::function<bool(const json_spirit::Object& event)>;

// `on_start`, when given, is called with the agent's pid (to signal it,
// say), `when` says when; with FIRST_EVENT and `first`, at the first event
// that `first` accepts instead. `settings`, when not empty, is the host
// settings file the agent loads (-s).
Agent_Job_Run run_agent_job(const std::string& work_dir, const std::vector<json_spirit::Value>& definitions,
                            const std::function<void(pid_t)>& on_start = nullptr,
                            const std::string& settings = std::string(), Call_On when = Call_On::FIRST_EVENT,
                            const Event_Filter& first = nullptr);

}  // namespace agent_test

#endif
