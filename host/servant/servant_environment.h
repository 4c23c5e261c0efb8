#ifndef HOST_SERVANT_SERVANT_ENVIRONMENT_H
#define HOST_SERVANT_SERVANT_ENVIRONMENT_H

// The environment a servant process starts with. It is built from a short
// allow-list, not inherited: whatever else the caller's process holds
// (credentials caches, a CLASSPATH, KRB5_CONFIG of another cluster) must not
// leak into a servant, which gets its cluster settings from each request.
// The module reads COMPONENT when it is loaded, before any request applies
// its environment, so COMPONENT is always set ("agent" when the caller has
// none).

#include <string>
#include <vector>

// The names passed on when the caller has them: PATH, HOME, LANG, the
// product-root and back-off variables, JAVA_HOME, JRE_HOME, the Hadoop,
// Hive and HBase homes, and the sanitizer option variables.
extern const char* const SERVANT_ENV_ALLOW_LIST[];

// "NAME=value" entries for the servant: the allow-listed variables the
// caller has set, COMPONENT, then `extra` ("NAME=value" entries a caller
// adds; a later entry replaces an earlier one of the same name).
std::vector<std::string> servant_environment(const char* const* extra);

#endif
