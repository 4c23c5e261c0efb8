#ifndef HADOOP_JOB_YAJL_GEN_HELPERS_H
#define HADOOP_JOB_YAJL_GEN_HELPERS_H

// What the job records' writers share.

#include <string>
#include <vector>

#include "host/json/yajl_gen.h"

// A key from a string literal, its exact length counted at compile time.
#define YAJL_KEY(literal) YAJL_Gen::Str(literal, sizeof(literal) - 1)

// Writes `key` and the strings as an array, only when there are some.
void write_string_array(YAJL_Gen& gen, const YAJL_Gen::Str& key, const std::vector<std::string>& items);

// Writes `key` and `value` only when the value is not empty.
void write_if_not_empty(YAJL_Gen& gen, const YAJL_Gen::Str& key, const std::string& value);

#endif
