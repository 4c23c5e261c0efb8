#ifndef HOST_AGENT_AGENT_CONF_H
#define HOST_AGENT_AGENT_CONF_H

// The agent's own configuration of the management services that modules
// supply: which handler serves each management method of the operator's web
// service, and which instance handlers report the instances of this host.
// The file has the records of a servant's svc.conf (host/servant/svc_conf.h);
// a record with "kind": "instance" binds an instance handler
// (host/agent/instance_handler.h) under its "name", every other record a
// JSON-RPC method:
//
//   [
//     {"name": "hadoop.info", "dll": "libhadoop.so",
//      "factory": "_make_JSON_RPC_Hadoop_Info_Handler"},
//     {"name": "Hadoop", "kind": "instance", "dll": "libhadoop.so",
//      "factory": "_make_Hadoop_Instance_Handler"}
//   ]
//
// The product installs it at /etc/opt/kelvora/vantrel3/$COMPONENT/websvcs/hadoop.conf.

#include <map>
#include <string>

#include "host/servant/svc_conf.h"

struct Agent_Conf {
  std::map<std::string, Svc_Conf_Entry> methods;            // by method
  std::map<std::string, Svc_Conf_Entry> instance_handlers;  // by handler name

  // False, logged, as load_svc_conf; "kind" is not handed on to init.
  bool load(const std::string& path);
};

// The installed file, with the product root mapped.
std::string agent_conf_path();

#endif
