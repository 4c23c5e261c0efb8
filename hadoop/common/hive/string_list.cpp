/*
 * Converts lists of names between std::vector<std::string> and JSON arrays for the Hive records.
 */
#include "hadoop/common/hive/string_list.h"

#include "json_spirit/filter.h"
#include "lumo/push_back.h"

namespace hive {

void refill_strings(const json_spirit::Array& array, std::vector<std::string>& list)
{
  list.clear();
  // The array's size serves as the size hint; the get_str filter passes only the string elements,
  // in order.
  push_back(list, array | json_spirit::get_str, array.size());
}

json_spirit::Array strings_to_array(const std::vector<std::string>& list)
{
  json_spirit::Array array;
  array.reserve(list.size());
  for (const std::string& s : list)
    array.emplace_back(s);
  return array;
}

}  // namespace hive
