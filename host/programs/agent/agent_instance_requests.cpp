/*
 * Serves the agent's two instance methods over freshly bound handlers. Each request binds every
 * configured handler again with bind_all, and the bound handlers are released when the request
 * ends. A probe asks each handler for its instances and their states and lists them all. A logon
 * looks for the first handler that reports the named instance and calls its logon. Each reply is
 * either a JSON-RPC result or an error carrying the request's id.
 */
#include "host/programs/agent/agent_instance_requests.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <memory>
#include <vector>

#include "host/servant/bound_handler.h"

namespace {

const char PROBE[] = "instance.probe";
const char LOGON[] = "instance.logon";

// Every configured instance handler, bound; those that cannot be made are
// left out (logged by the binding).
std::vector<std::unique_ptr<Bound_Instance_Handler>> bind_all(const Agent_Conf& conf)
{
  std::vector<std::unique_ptr<Bound_Instance_Handler>> bound;
  for (const auto& entry : conf.instance_handlers) {
    auto b = std::make_unique<Bound_Instance_Handler>();
    if (b->bind(entry.second))
      bound.push_back(std::move(b));
  }
  return bound;
}

json_spirit::Object instance_object(const Instance_Handler& handler, const Instance& instance,
                                    const std::string& state)
{
  json_spirit::Array logon_options;
  for (const auto& option : instance.logon_options)
    logon_options.emplace_back(option);
  return json_spirit::Object{{"handler", handler.name()},
                             {"type", instance.type},
                             {"name", instance.name},
                             {"uuid", instance.uuid},
                             {"options", instance.options},
                             {"logon_options", std::move(logon_options)},
                             {"state", state}};
}

JSON_RPC_Object_var instance_error_reply(const JSON_RPC_Request& request, int code, const char* message)
{
  // Errors carry a null data member; the message is the only detail the caller gets.
  return JSON_RPC_Object_var(new JSON_RPC_Response_Error(code, request.id, message, json_spirit::Value::null));
}

JSON_RPC_Object_var result_reply(const JSON_RPC_Request& request, json_spirit::Object result)
{
  auto* response = new JSON_RPC_Response(request);
  response->result = std::move(result);
  return JSON_RPC_Object_var(response);
}

JSON_RPC_Object_var probe(const std::vector<std::unique_ptr<Bound_Instance_Handler>>& bound,
                          const JSON_RPC_Request& request)
{
  json_spirit::Array listed;
  // A handler whose probe fails is logged and skipped, and the other handlers are still listed.
  for (const auto& b : bound) {
    Instance_Handler& handler = *b->handler();
    Instances instances;
    if (handler.probe_instances(instances) != 0) {
      ACE_ERROR((LM_ERROR, "Instance handler '%s' failed to probe its instances.\n", handler.name().c_str()));
      continue;
    }
    std::map<std::string, std::string> states;
    // states[...] below inserts an empty string for an instance that get_states gave no state, so
    // such an instance is listed with "state" set to "".
    handler.get_states(instances, states);
    for (const auto& entry : instances)
      if (entry.second)
        listed.emplace_back(instance_object(handler, *entry.second, states[entry.first]));
  }
  return result_reply(request, json_spirit::Object{{"instances", std::move(listed)}});
}

// The handler that reports an instance named `name`; null when none does.
Instance_Handler* owner_of(const std::vector<std::unique_ptr<Bound_Instance_Handler>>& bound,
                           const std::string& name)
{
  // Probes every handler again, in binding order, and the first one that reports the name wins. A
  // handler whose probe fails is passed over, not treated as an error.
  for (const auto& b : bound) {
    Instances instances;
    if (b->handler()->probe_instances(instances) == 0 && instances.count(name) != 0)
      return b->handler();
  }
  return nullptr;
}

JSON_RPC_Object_var logon(const std::vector<std::unique_ptr<Bound_Instance_Handler>>& bound,
                          const JSON_RPC_Request& request)
{
  std::string name;
  std::string user;
  secure_string password;
  // Points into request.params, which outlives the handler's logon call below; it stays null when
  // "options" is absent.
  const json_spirit::Object* options = nullptr;
  try {
    const json_spirit::Object& params = request.params.get_obj();
    name = json_spirit::object_get_str_or_throw(params, "name");
    user = json_spirit::object_get_str_or_throw(params, "user");
    password = json_spirit::object_get_secure_str_or_throw(params, "password");
    // Read only when the key is present; an "options" value that is not an object throws and
    // becomes the invalid-params reply.
    if (params.count("options") != 0)
      options = &json_spirit::object_get_object_or_throw(params, "options");
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, "Invalid params on '%s' request: %s.\n", LOGON, e.what()));
    return instance_error_reply(request, JSON_RPC_INVALID_PARAMS, "Invalid params");
  }
  Instance_Handler* handler = owner_of(bound, name);
  if (handler == nullptr) {
    ACE_ERROR((LM_ERROR, "No instance handler reports instance '%s'.\n", name.c_str()));
    return instance_error_reply(request, JSON_RPC_INVALID_PARAMS, "Unknown instance");
  }
  // Only the name and user are ever logged here; the password goes to the handler alone.
  int const code = handler->logon(name.c_str(), user.c_str(), password.c_str(), options);
  if (code != 0) {
    ACE_ERROR((LM_ERROR, "Logon to instance '%s' as '%s' failed, code=%d.\n", name.c_str(), user.c_str(), code));
    // Every nonzero code becomes the same internal-error reply; the code itself appears only in
    // the log.
    return instance_error_reply(request, JSON_RPC_INTERNAL_ERROR, "Logon failed");
  }
  return result_reply(request, json_spirit::Object{{"code", 0}});
}

}  // namespace

bool is_instance_method(const std::string& method) { return method == PROBE || method == LOGON; }

JSON_RPC_Object_var serve_instance_request(const Agent_Conf& conf, const JSON_RPC_Request& request)
{
  // Checked before binding, so a malformed request never binds any handlers.
  if (request.params.type() != json_spirit::obj_type)
    return instance_error_reply(request, JSON_RPC_INVALID_PARAMS, "Invalid params, params must be object");
  auto const bound = bind_all(conf);
  // Any method other than PROBE is served as a logon, so callers must pass only methods for which
  // is_instance_method is true.
  return request.method == PROBE ? probe(bound, request) : logon(bound, request);
}
