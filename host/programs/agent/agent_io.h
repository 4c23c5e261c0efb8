#ifndef HOST_PROGRAMS_AGENT_AGENT_IO_H
#define HOST_PROGRAMS_AGENT_AGENT_IO_H

// What the agent's commands read and print.

#include <string>

#include "host/json/value.h"

// The JSON document in `file` ("-": standard input). False, logged, when it
// cannot be read or is no JSON text.
bool read_json_params(const std::string& file, json_spirit::Value& params);

// One JSON document on standard output, secrets masked.
void print_json(const json_spirit::Value& value);

#endif
