#include "tests/host/programs/agent/agent_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "host/json/json_text.h"
#include "testing/peer_support/peer_process.h"

namespace agent_test {

namespace {

// A run waits this long for each line and for the exit: enough for a backup
// under the sanitizers, short enough to end a hung run.
const int RUN_TIMEOUT_MS = 120000;

}  // namespace

Agent_Run run_agent_servant(const std::string& work_dir, const std::string& method,
                            const json_spirit::Object& params)
{
  // Runs may overlap (parallel agents): each gets its own files.
  static std::atomic<int> serial{0};
  std::string const tag = std::to_string(++serial);
  std::string const params_file = work_dir + "/params." + tag + ".json";
  std::string const err_file = work_dir + "/agent." + tag + ".err";
  std::ofstream(params_file) << JSON_Dump(json_spirit::Value(params), true).str();
  test_peers::Peer_Process p;
  Agent_Run run;
  if (!p.start({std::string(HADOOP_BINARY_DIR) + "/agent", "-l", "debug", "servant", method, params_file}, {},
               err_file)) {
    ADD_FAILURE() << "cannot start the agent";
    return run;
  }
  std::string text, line;
  while (p.read_line(line, RUN_TIMEOUT_MS))
    text += line + "\n";
  run.exit = p.wait_exit(RUN_TIMEOUT_MS);
  EXPECT_TRUE(loads_json(text, run.out)) << method << ": " << text;
  std::ifstream err(err_file);
  std::stringstream ss;
  ss << err.rdbuf();
  run.err = ss.str();
  return run;
}

}  // namespace agent_test
