#ifndef HOST_PROCESS_CHILD_ENVIRONMENT_H
#define HOST_PROCESS_CHILD_ENVIRONMENT_H

// Pieces of a child program's environment and command taken from this
// process: its variables copied over, a PATH without the entries that
// would make a lookup depend on the working directory, and a program found
// by absolute path.

#include <string>

#include "host/process/process_options.h"

// Copies every variable of this process into the options, read under the
// environment lock (host/krb5/krb5_env.h) so that another thread setting
// one meanwhile cannot move the table away.
void inherit_environment(Process_Options& options);

// `path` (a PATH value) without empty and relative entries, which would
// name the current directory; the others in their order.
std::string absolute_path_entries(const std::string& path);

// Whether `value` can follow an option on a child's command line and be
// read as that option's argument and nothing else: not empty, not starting
// with '-' (a parser would take it for the next option), no blank or
// control character (a wrapper script that passes its arguments on
// unquoted would split it).
bool is_plain_option_value(const std::string& value);

// The first "<entry>/<name>" that is an executable regular file, over the
// absolute entries of `path`; empty when none is.
std::string find_program(const std::string& name, const std::string& path);

#endif
