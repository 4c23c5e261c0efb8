#ifndef HADOOP_COMMON_HIVE_STRING_LIST_H
#define HADOOP_COMMON_HIVE_STRING_LIST_H

// The Hive records' lists of names in JSON: read as the string elements of
// an array in order (others skipped without a message), written as an array
// of strings.

#include <string>
#include <vector>

#include "host/json/value.h"

namespace hive {

// Empties `list`, then appends the array's string elements.
void refill_strings(const json_spirit::Array& array, std::vector<std::string>& list);

json_spirit::Array strings_to_array(const std::vector<std::string>& list);

}  // namespace hive

#endif
