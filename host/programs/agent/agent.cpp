// agent [-l LEVEL] [-s SETTINGS] COMMAND ARGS...
//
//   -l LEVEL     lowest log priority shown on standard error (trace, debug,
//                info, ..., emergency); default info
//   -s SETTINGS  host settings file (host/agent/host_settings.h)
//
// Commands:
//   servant METHOD PARAMS_FILE   one request to the "hadoop" servant
//   job DEFINITION.json ...       run job definitions (agent_job_command.h)
//   request METHOD PARAMS_FILE    serve one management request (agent_request_command.h)

#include <ace/Get_Opt.h>
#include <ace/Log_Msg.h>
#include <ace/OS_NS_stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/agent/host_settings.h"
#include "host/programs/agent/agent_job_command.h"
#include "host/programs/agent/agent_request_command.h"
#include "host/programs/agent/agent_servant_command.h"
#include "host/util/env.h"
#include "host/util/process_log.h"

namespace {

// One entry per command; each lives in its own agent_<name>_command file and
// takes its name and arguments (argv[0] is the command's name).
struct Agent_Command {
  const char* name;
  const char* usage;
  int (*run)(int argc, char* argv[]);
};

const Agent_Command agent_commands[] = {
  {"servant", "servant METHOD PARAMS_FILE   send one request to the hadoop servant", agent_servant_command},
  {"job", "job DEFINITION.json ...      run job definitions", agent_job_command},
  {"request", "request METHOD PARAMS_FILE   serve one management request", agent_request_command},
};

int usage()
{
  std::fprintf(stderr, "usage: agent [-l LEVEL] [-s SETTINGS] COMMAND ARGS...\ncommands:\n");
  for (const Agent_Command& command : agent_commands)
    std::fprintf(stderr, "  %s\n", command.usage);
  return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
  ACE_Log_Priority lowest = LM_INFO;
  std::string settings;
  // '+': options end at the command, whose own arguments may look like options.
  ACE_Get_Opt opts(argc, argv, "+l:s:");
  for (int c; (c = opts()) != -1;) {
    switch (c) {
      case 'l':
        if (!log_priority_from_name(opts.opt_arg(), lowest))
          return usage();
        break;
      case 's': settings = opts.opt_arg(); break;
      default: return usage();
    }
  }
  // The installation's directories are named after the component; an agent
  // started without one is the "agent" component, and its servants with it.
  if (get_env_r("COMPONENT").empty())
    ACE_OS::setenv("COMPONENT", "agent", 1);
  if (open_process_log("agent", lowest) != 0)
    return 2;
  if (!settings.empty() && !load_host_settings_file(settings))
    return 2;
  int const first = opts.opt_ind();
  if (first >= argc)
    return usage();
  for (const Agent_Command& command : agent_commands)
    if (std::strcmp(argv[first], command.name) == 0)
      return command.run(argc - first, argv + first);
  return usage();
}
