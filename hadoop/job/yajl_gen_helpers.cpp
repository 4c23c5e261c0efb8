/*
 * Writes optional JSON members through YAJL, leaving a key out entirely when its value is empty.
 */
#include "hadoop/job/yajl_gen_helpers.h"

void write_string_array(YAJL_Gen& gen, const YAJL_Gen::Str& key, const std::vector<std::string>& items)
{
  if (items.empty())
    return;
  gen << key;
  // The guard closes the array when it leaves scope, after the last item.
  YAJL_Array_Guard array(gen);
  for (const auto& item : items)
    gen << item;
}

void write_if_not_empty(YAJL_Gen& gen, const YAJL_Gen::Str& key, const std::string& value)
{
  if (!value.empty())
    gen << key << value;
}
