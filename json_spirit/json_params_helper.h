#ifndef JSON_SPIRIT_JSON_PARAMS_HELPER_H
#define JSON_SPIRIT_JSON_PARAMS_HELPER_H

// Appending to JSON arrays and objects from plain containers, and the
// one-string parameter list of a job alert.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/json/value.h"

namespace json_spirit {

// Element count of a container, for a reservation hint.
template <typename C>
struct size_method_helper {
  static std::size_t size(const C& c) { return c.size(); }
};

// One string value per element, in order, after one reservation.
inline Array& operator+=(Array& arr, const std::vector<std::string>& strings)
{
  std::size_t n = size_method_helper<std::vector<std::string>>::size(strings);
  if (n != 0)
    arr.reserve(arr.size() + n);
  for (const std::string& s : strings)
    arr.emplace_back(s);
  return arr;
}

// One string member per pair; keys already present keep their values.
inline Object& operator+=(Object& obj, const std::map<std::string, std::string>& pairs)
{
  obj.insert(pairs.begin(), pairs.end());
  return obj;
}

inline Array& operator<<(Array& arr, Value value)
{
  arr.push_back(std::move(value));
  return arr;
}

// The value becomes an array holding the one string.
inline void params_to_array(Value& value, const char* param)
{
  Array params;
  params.emplace_back(param);
  value = Value(std::move(params));
}

}  // namespace json_spirit

#endif
