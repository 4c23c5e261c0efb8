#include "host/programs/agent/agent_servant_command.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Record.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "host/json/json_file.h"
#include "host/json/json_redact.h"
#include "host/json/json_text.h"
#include "host/servant/installed_servant.h"

namespace {

// The servant's lines join the agent's own log, marked as the servant's.
class Servant_Log_Callback : public ACE_Log_Msg_Callback {
public:
  void log(ACE_Log_Record& record) override
  {
    ACE_Log_Msg::instance()->log(static_cast<ACE_Log_Priority>(record.type()), "servant: %s", record.msg_data());
  }
};

bool read_params(const std::string& file, json_spirit::Value& params)
{
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else if (!read_whole_file(file, text)) {
    ACE_ERROR_RETURN((LM_ERROR, "Cannot read params file '%s': %m.\n", file.c_str()), false);
  }
  if (!loads_json(text, params) || params.type() != json_spirit::obj_type)
    ACE_ERROR_RETURN((LM_ERROR, "Params file '%s' does not hold a JSON object.\n", file.c_str()), false);
  return true;
}

void print(const json_spirit::Value& value)
{
  JSON_Dump dump(redact_secrets(value), true, JSON_Dump::SECRETS_MASKED);
  std::printf("%s\n", dump.c_str());
  std::fflush(stdout);
}

}  // namespace

int agent_servant_command(int argc, char* argv[])
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: agent [options] servant METHOD PARAMS_FILE\n");
    return 2;
  }
  json_spirit::Value params;
  if (!read_params(argv[2], params))
    return 2;
  ACE_Log_Msg_Callback_var callback = std::make_shared<Servant_Log_Callback>();
  JSON_RPC_Object_var reply = call_installed_servant("hadoop", argv[1], params, callback);
  json_spirit::Value value;
  std::string message;
  switch (take_servant_reply(reply.get(), value, message)) {
    case Servant_Outcome::RESULT:
      print(value);
      return 0;
    case Servant_Outcome::ERROR_REPLY:
      ACE_ERROR((LM_ERROR, "Failed to execute '%s', response message: %s.\n", argv[1], message.c_str()));
      print(value);
      return 1;
    case Servant_Outcome::NO_REPLY:
      break;
  }
  // The call logged how the servant ended.
  ACE_ERROR((LM_ERROR, "No reply to '%s' from the hadoop servant.\n", argv[1]));
  print(json_spirit::Value::null);
  return 1;
}
