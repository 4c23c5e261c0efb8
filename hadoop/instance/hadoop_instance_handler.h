#ifndef HADOOP_INSTANCE_HADOOP_INSTANCE_HANDLER_H
#define HADOOP_INSTANCE_HADOOP_INSTANCE_HANDLER_H

// The module's instance handler, registered as "Hadoop": this host always
// offers exactly one instance, "Hadoop_Proxy" of type "hadoop" with the
// options {"is_proxy": true}. It needs no logon (any logon succeeds and
// nothing given to it, the password least of all, is logged or kept) and
// is always "enabled".

#include "host/agent/instance_handler.h"

class Hadoop_Instance_Handler : public Instance_Handler {
public:
  Hadoop_Instance_Handler();
  ~Hadoop_Instance_Handler() override;

  // Puts a fresh "Hadoop_Proxy" record into `instances` (replacing one of
  // that name, keeping the others); 0.
  int probe_instances(Instances& instances) override;
  // "enabled", whatever the name.
  std::string& get_state(const char* name, std::string& state) override;
  // 0, whatever the arguments.
  int logon(const char* name, const char* user, const char* password, const json_spirit::Object* options) override;
};

extern "C" {
Instance_Handler* _make_Hadoop_Instance_Handler(Instance_Handler_Exterminator* gobbler);
void _gobble_Hadoop_Instance_Handler(void* handler);
}

#endif
