/*
 * Hadoop's instance handler: probing yields the single proxy instance, every state query answers
 * "enabled" and every logon succeeds.
 */
#include "hadoop/instance/hadoop_instance_handler.h"

#include <memory>

#include "lumo/exported_factory.h"

// Supplies the extern "C" make and gobble functions declared in the header.
LUMO_EXPORTED_FACTORY(Hadoop_Instance_Handler, Hadoop_Instance_Handler, Instance_Handler,
                      Instance_Handler_Exterminator)

namespace {

const char PROXY_NAME[] = "Hadoop_Proxy";

}  // namespace

Hadoop_Instance_Handler::Hadoop_Instance_Handler() : Instance_Handler("Hadoop") {}

Hadoop_Instance_Handler::~Hadoop_Instance_Handler() = default;

int Hadoop_Instance_Handler::probe_instances(Instances& instances)
{
  auto proxy = std::make_shared<Instance>();
  proxy->name = PROXY_NAME;
  proxy->type = "hadoop";
  proxy->options["is_proxy"] = true;
  instances[PROXY_NAME] = std::move(proxy);
  return 0;
}

std::string& Hadoop_Instance_Handler::get_state(const char*, std::string& state)
{
  state = "enabled";
  return state;
}

int Hadoop_Instance_Handler::logon(const char*, const char*, const char*, const json_spirit::Object*) { return 0; }
