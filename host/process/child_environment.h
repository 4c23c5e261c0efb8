#ifndef HOST_PROCESS_CHILD_ENVIRONMENT_H
#define HOST_PROCESS_CHILD_ENVIRONMENT_H

// Pieces of a child program's environment and command taken from this
// process: named variables copied over, a PATH without the entries that
// would make a lookup depend on the working directory, and a program found
// by absolute path.

#include <initializer_list>
#include <string>

#include "host/process/process_options.h"

// Copies each named variable that is set here into the options.
void inherit_env(Process_Options& options, std::initializer_list<const char*> names);

// `path` (a PATH value) without empty and relative entries, which would
// name the current directory; the others in their order.
std::string absolute_path_entries(const std::string& path);

// The first "<entry>/<name>" that is an executable regular file, over the
// absolute entries of `path`; empty when none is.
std::string find_program(const std::string& name, const std::string& path);

#endif
