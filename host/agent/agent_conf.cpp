/*
 * Agent_Conf::load reads svc.conf records and sorts each one by its "kind" arg. A record with no
 * kind goes to methods. An "instance" record goes to instance_handlers with the kind removed. Any
 * other kind is logged and skipped, and it makes load return false.
 */
#include "host/agent/agent_conf.h"

#include <ace/Log_Msg.h>

#include "host/conf/path_conf.h"

namespace {

const char* const KIND_KEY = "kind";
const char* const INSTANCE_KIND = "instance";

}  // namespace

bool Agent_Conf::load(const std::string& path)
{
  std::map<std::string, Svc_Conf_Entry> entries;
  // Records that were read are still sorted when load_svc_conf fails; its failure only sets the
  // return value.
  bool ok = load_svc_conf(path, entries);
  for (auto& entry : entries) {
    auto kind = entry.second.args.find(KIND_KEY);
    if (kind == entry.second.args.end()) {
      methods.insert(std::move(entry));
      continue;
    }
    if (kind->second != INSTANCE_KIND) {
      ACE_ERROR((LM_ERROR, "Agent configuration record '%s' is of unknown kind '%s'.\n", entry.first.c_str(),
                 kind->second.c_str()));
      ok = false;
      continue;
    }
    entry.second.args.erase(kind);
    instance_handlers.insert(std::move(entry));
  }
  return ok;
}

std::string agent_conf_path()
{
  return Path_Conf("/etc/opt/kelvora/vantrel3/$COMPONENT", "websvcs", false, "hadoop.conf", 0750).str();
}
