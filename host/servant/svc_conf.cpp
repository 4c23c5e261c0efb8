/*
 * Reads a servant configuration file into a map keyed by method. load_svc_conf hands a
 * Svc_Conf_Reader to load_json_config, and the reader's handle_record judges one record at a time
 * from the members the base holds in name_, dll_ and params_. An accepted record is resolved and
 * stored in the caller's map; a refused one makes handle_record return false.
 */
#include "host/servant/svc_conf.h"

#include <ace/Log_Msg.h>

#include <cstring>

#include "host/json/json_config.h"
#include "host/servant/servant_process.h"

namespace {

const char* const METHOD_KEY = "name";
const char* const DLL_KEY = "dll";
const char* const FACTORY_KEY = "factory";

class Svc_Conf_Reader : public JSON_Base_Conf {
public:
  // The reader holds a reference to the caller's map, so it must not outlive it.
  explicit Svc_Conf_Reader(std::map<std::string, Svc_Conf_Entry>& entries)
    : JSON_Base_Conf(METHOD_KEY, std::strlen(METHOD_KEY)), entries_(entries)
  {
  }

  bool handle_record() override
  {
    auto factory = params_.find(FACTORY_KEY);
    // A "factory" member that is present but empty is refused just like a missing one.
    if (name_.empty() || dll_.empty() || factory == params_.end() || factory->second.empty())
      ACE_ERROR_RETURN((LM_ERROR, "Servant configuration record '%s' lacks \"%s\", \"%s\" or \"%s\".\n",
                        name_.c_str(), METHOD_KEY, DLL_KEY, FACTORY_KEY),
                       false);
    // Returning before emplace leaves the earlier record's entry untouched.
    if (entries_.count(name_) != 0)
      ACE_ERROR_RETURN((LM_ERROR, "Servant configuration binds method '%s' twice; the first record holds.\n",
                        name_.c_str()),
                       false);
    Svc_Conf_Entry entry;
    entry.method = name_;
    entry.dll = host_program_path(dll_);
    entry.factory = factory->second;
    // Every member except the three known keys becomes an argument:
    // {"name":"m","dll":"x","factory":"f","depth":"3"} gives args {depth: 3}.
    for (const auto& p : params_)
      if (p.first != METHOD_KEY && p.first != DLL_KEY && p.first != FACTORY_KEY)
        entry.args.insert(p);
    entries_.emplace(name_, std::move(entry));
    return true;
  }

private:
  std::map<std::string, Svc_Conf_Entry>& entries_;
};

}  // namespace

bool load_svc_conf(const std::string& path, std::map<std::string, Svc_Conf_Entry>& entries)
{
  Svc_Conf_Reader reader(entries);
  // Entries accepted before a refusal or a parse failure stay in the map even when this returns
  // false.
  return load_json_config(path, reader);
}
