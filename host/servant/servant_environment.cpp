/*
 * Builds the child's whole environment as "NAME=value" entries. It takes the allow-listed
 * variables the caller has set, then COMPONENT, then the caller's extra entries; put lets a later
 * entry replace an earlier one of the same name.
 */
#include "host/servant/servant_environment.h"

#include <cstdlib>

#include "host/util/env.h"

// servant_environment walks this list up to its terminating nullptr.
const char* const SERVANT_ENV_ALLOW_LIST[] = {
  "PATH", "HOME", "LANG",
  "VANTREL3_ROOT", "VANTREL3_BACKOFF_SCALE", "VANTREL3_POOL_WRITE_FAULT",
  "JAVA_HOME", "JRE_HOME",
  "HADOOP_HOME", "HIVE_HOME", "HBASE_HOME", "HBASE_CONF_DIR", "MRS_HOME",
  "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS",
  nullptr,
};

namespace {

// Entries with no '=' or an empty name are ignored. The prefix includes the '=', so "PATH=x"
// replaces "PATH=..." but not "PATHX=...".
void put(std::vector<std::string>& env, const std::string& entry)
{
  std::string::size_type const eq = entry.find('=');
  if (eq == std::string::npos || eq == 0)
    return;
  std::string const prefix = entry.substr(0, eq + 1);
  for (auto& e : env) {
    if (e.compare(0, prefix.size(), prefix) == 0) {
      e = entry;
      return;
    }
  }
  env.push_back(entry);
}

}  // namespace

std::vector<std::string> servant_environment(const char* const* extra)
{
  std::vector<std::string> env;
  for (const char* const* name = SERVANT_ENV_ALLOW_LIST; *name != nullptr; ++name) {
    const char* value = std::getenv(*name);
    if (value != nullptr)
      env.push_back(std::string(*name) + "=" + value);
  }
  std::string component = get_env_r("COMPONENT");
  // Defaults to "agent" when COMPONENT is unset or empty; an extra entry put afterwards can still
  // replace it.
  put(env, "COMPONENT=" + (component.empty() ? std::string("agent") : component));
  for (const char* const* e = extra; e != nullptr && *e != nullptr; ++e)
    put(env, *e);
  return env;
}
