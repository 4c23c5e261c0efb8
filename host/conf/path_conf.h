#ifndef HOST_CONF_PATH_CONF_H
#define HOST_CONF_PATH_CONF_H

// Installation paths of the product: a prefix (one of the product roots
// followed by more, such as "/var/opt/kelvora/vantrel3/$COMPONENT"), an
// optional subdirectory and an optional file name, joined with '/'. Every
// $NAME in the prefix is replaced from the environment, and the prefix is
// mapped under VANTREL3_ROOT when that is set (see lumo/path.h). With the
// create flag the directory part (prefix and subdirectory) is made with the
// given mode, parents included; a failure is logged and the path is still
// built, so the caller's own open or stat reports it.

#include <sys/types.h>

#include <string>
#include <utility>

#include "lumo/string_arg.h"

class Path_Conf {
public:
  Path_Conf(String_Arg prefix, String_Arg subdir, bool create, String_Arg file, mode_t mode);
  Path_Conf(String_Arg prefix, bool create, String_Arg file, mode_t mode);

  // Adds one path component with a single '/' before it.
  Path_Conf& append(String_Arg component);

  std::string&& str() && { return std::move(prefix_); }
  std::string& str() & { return prefix_; }
  const std::string& str() const& { return prefix_; }
  const char* c_str() const { return prefix_.c_str(); }

private:
  void build(String_Arg prefix, String_Arg subdir, bool create, String_Arg file, mode_t mode);

  std::string prefix_;
};

#endif
