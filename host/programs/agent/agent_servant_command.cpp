/*
 * Sends one request, with params from a file, to an installed servant and prints the outcome. The
 * params must be a JSON object. Servant_Log_Callback relays the servant's log lines into this
 * process's log. take_servant_reply sorts the reply into result, error or none, and that choice
 * decides what is printed and the exit status.
 */
#include "host/programs/agent/agent_servant_command.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Record.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/programs/agent/agent_io.h"
#include "host/servant/installed_servant.h"

namespace {

// The servant's lines join the agent's own log, marked as the servant's.
class Servant_Log_Callback : public ACE_Log_Msg_Callback {
public:
  void log(ACE_Log_Record& record) override
  {
    // Re-logs the record at its own priority. The text goes in as an argument, not as the format,
    // so percent signs in it are printed as they are.
    ACE_Log_Msg::instance()->log(static_cast<ACE_Log_Priority>(record.type()), "servant: %s", record.msg_data());
  }
};

}  // namespace

int agent_servant_command(int argc, char* argv[])
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: agent [options] servant METHOD PARAMS_FILE\n");
    return 2;
  }
  json_spirit::Value params;
  if (!read_json_params(argv[2], params))
    return 2;
  if (params.type() != json_spirit::obj_type)
    ACE_ERROR_RETURN((LM_ERROR, "Params file '%s' does not hold a JSON object.\n", argv[2]), 2);
  ACE_Log_Msg_Callback_var callback = std::make_shared<Servant_Log_Callback>();
  JSON_RPC_Object_var request = make_servant_request(argv[1], params);
  // Null here can only mean the allocation failed, which make_servant_request reports this way.
  if (request.get() == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "No memory for the request '%s'.\n", argv[1]), 1);
  JSON_RPC_Object_var reply = call_installed_servant("hadoop", request, callback);
  json_spirit::Value value;
  std::string message;
  switch (take_servant_reply(reply.get(), value, message)) {
    case Servant_Outcome::RESULT:
      print_json(value);
      return 0;
    case Servant_Outcome::ERROR_REPLY:
      ACE_ERROR((LM_ERROR, "Failed to execute '%s', response message: %s.\n", argv[1], message.c_str()));
      print_json(value);
      return 1;
    case Servant_Outcome::NO_REPLY:
      break;
  }
  // The call logged how the servant ended.
  ACE_ERROR((LM_ERROR, "No reply to '%s' from the hadoop servant.\n", argv[1]));
  print_json(json_spirit::Value::null);
  return 1;
}
