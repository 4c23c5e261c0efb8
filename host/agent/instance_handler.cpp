/*
 * Default bodies for Instance_Handler's optional hooks, each doing nothing and returning 0.
 * get_states asks get_state for every instance by name and returns 0 whatever the states are.
 */
#include "host/agent/instance_handler.h"

Instance_Handler::Instance_Handler(const char* name) : name_(name != nullptr ? name : "") {}

Instance_Handler::~Instance_Handler() = default;

int Instance_Handler::init(int, char*[]) { return 0; }

int Instance_Handler::fini() { return 0; }

int Instance_Handler::get_states(const Instances& instances, std::map<std::string, std::string>& states)
{
  for (const auto& entry : instances) {
    std::string state;
    states[entry.first] = get_state(entry.first.c_str(), state);
  }
  return 0;
}

int Instance_Handler::logoff(const char*) { return 0; }

int Instance_Handler::update_options(const char*, const json_spirit::Object&) { return 0; }
