#ifndef HOST_AGENT_INSTANCE_HANDLER_H
#define HOST_AGENT_INSTANCE_HANDLER_H

// The instances a module offers on this host (the operator's web service
// lists them, shows their state and logs on to them). A module supplies an
// Instance_Handler through an exported factory pair:
//
//   extern "C" Instance_Handler* _make_<Class>(Instance_Handler_Exterminator* gobbler);
//   extern "C" void _gobble_<Class>(void* handler);
//
// made and destroyed as JSON-RPC handlers are (host/jsonrpc/json_rpc_handler.h).
// The agent binds each handler in its own configuration
// (host/agent/agent_conf.h).

#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/json/value.h"

// One instance as a handler reports it.
struct Instance {
  std::string type;
  std::string name;
  std::string uuid;
  json_spirit::Object options;
  // The logon options the instance takes (names); empty: no logon needed.
  std::set<std::string> logon_options;
};

typedef std::shared_ptr<Instance> Instance_var;
// By instance name.
typedef std::map<std::string, Instance_var> Instances;

class Instance_Handler {
public:
  explicit Instance_Handler(const char* name);
  virtual ~Instance_Handler();

  // The name the handler is registered under.
  const std::string& name() const { return name_; }

  // Once after creation, with the configuration's arguments; 0 on success.
  virtual int init(int argc, char* argv[]);
  // Once before destruction.
  virtual int fini();

  // Adds (or replaces) the handler's instances in `instances`, leaving other
  // entries alone. 0, or -1 when they cannot be found.
  virtual int probe_instances(Instances& instances) = 0;
  // The state of the named instance into `state`, which is returned.
  virtual std::string& get_state(const char* name, std::string& state) = 0;
  // The state of each instance of `instances` (get_state each), by name. 0.
  virtual int get_states(const Instances& instances, std::map<std::string, std::string>& states);
  // Logs on to the named instance. 0 on success. The password is the
  // caller's: a handler neither logs nor keeps it beyond its use.
  virtual int logon(const char* name, const char* user, const char* password, const json_spirit::Object* options) = 0;
  // Nothing to undo here; 0.
  virtual int logoff(const char* name);
  // Options the operator changed; accepted and ignored here; 0.
  virtual int update_options(const char* name, const json_spirit::Object& options);

  Instance_Handler(const Instance_Handler&) = delete;
  Instance_Handler& operator=(const Instance_Handler&) = delete;

private:
  std::string name_;
};

typedef void (*Instance_Handler_Exterminator)(void* handler);
typedef Instance_Handler* (*Instance_Handler_Factory)(Instance_Handler_Exterminator* gobbler);

#endif
