#ifndef HOST_UTIL_ENV_H
#define HOST_UTIL_ENV_H

#include <string>

// The environment variable's value as an owned copy; empty when it is unset
// (or when `name` is null).
std::string get_env_r(const char* name);
inline std::string get_env_r(const std::string& name) { return get_env_r(name.c_str()); }

// `text` with every $NAME and ${NAME} replaced by the variable's value (an
// unset variable by nothing). NAME is a letter or '_' followed by letters,
// digits and '_'; a '$' that starts no name, or a "${" without its '}', is
// kept as written.
std::string expand_env_vars(const char* text);

#endif
