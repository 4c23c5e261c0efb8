/*
 * Converts a restore's path-converter parameters between JSON and Path_Converter_Params, and maps
 * type names to enum values through a key table. make_path_converter picks a base converter from
 * the type string and the invalid-character handler. It then wraps that converter in a
 * length-limit converter, so every chain it builds, except the "none" one, refuses overlong HDFS
 * names and paths.
 */
#include "hadoop/common/path_convert.h"

#include <cstdint>
#include <map>
#include <set>

const Key2_Value_T<Path_Converter_Params::Path_Converter_Type> path_converter_type_table[] = {
  LUMO_KEY2_VALUE("none", Path_Converter_Params::TYPE_NONE),
  LUMO_KEY2_VALUE("strip", Path_Converter_Params::TYPE_STRIP),
  LUMO_KEY2_VALUE("transform", Path_Converter_Params::TYPE_TRANSFORM),
  LUMO_KEY2_VALUE("invalid_char", Path_Converter_Params::TYPE_INVALID_CHAR),
  LUMO_KEY2_VALUE_END(Path_Converter_Params::TYPE_NONE),
};

namespace {

// HDFS refuses ':' in names; it is the one character the invalid-character
// conversions deal with.
const char HDFS_INVALID_CHAR = ':';
// These three limits feed only the skip-too-long wrapper: names over 255, paths over 4096
// characters, components split at '/'.
const char HDFS_SEPARATOR = '/';
const std::size_t HDFS_MAX_NAME = 255;
const std::size_t HDFS_MAX_PATH = 4096;

std::size_t strip_count(const json_spirit::Value& v)
{
  int const n = v.get_int();
  // A negative count would drop every component of every entry: the
  // restore would succeed having restored nothing.
  if (n < 0)
    throw json_spirit::Value_Error("strip count " + std::to_string(n) + " is negative");
  return static_cast<std::size_t>(n);
}

MTF_FS::IPath_Converter_var make_invalid_char_converter(const std::string& handler,
                                                        const MTF_FS::IPath_Converter_var& none)
{
  if (handler == "skip")
    return MTF_FS::create_skip_invalid_path_converter({HDFS_INVALID_CHAR}, none);
  if (handler == "erase")
    return MTF_FS::create_erase_invalid_char_converter({HDFS_INVALID_CHAR}, HDFS_SEPARATOR, none);
  // The escape table pairs ':' with the text "%3A".
  if (handler == "escape")
    return MTF_FS::create_escape_invalid_char_converter({{HDFS_INVALID_CHAR, "%3A"}}, none);
  // An unknown or empty handler gives an empty pointer, which make_path_converter returns without
  // wrapping.
  return MTF_FS::IPath_Converter_var();
}

}  // namespace

void Path_Converter_Params::operator>>(json_spirit::Object& obj) const
{
  obj["type"] = type;
  obj["location"] = location;
  // When both a count and a map are set, the map written below replaces "value". With count 2 and
  // {"/data": "/new"}, only the map is kept.
  if (strip_components != 0)
    obj["value"] = json_spirit::Value(static_cast<std::uint64_t>(strip_components));
  if (!transform_map.empty()) {
    json_spirit::Object map;
    for (const auto& kv : transform_map)
      map[kv.first] = kv.second;
    obj["value"] = std::move(map);
  }
}

void Path_Converter_Params::operator<<(const json_spirit::Object& obj)
{
  if (const std::string* s = json_spirit::object_get_str(obj, "type"))
    type = *s;
  if (const std::string* s = json_spirit::object_get_str(obj, "location"))
    location = *s;
  // A missing "value" leaves both strip_components and transform_map as they were.
  const json_spirit::Value* value = json_spirit::object_get_value(obj, "value");
  if (value == nullptr)
    return;
  // An integer sets only the count, and the map keeps any earlier entries; the object branch
  // likewise adds to the map without clearing it.
  if (value->type() == json_spirit::int_type) {
    strip_components = strip_count(*value);
  } else if (value->type() == json_spirit::obj_type) {
    for (const auto& kv : value->get_obj())
      if (kv.second.type() == json_spirit::str_type)
        transform_map[kv.first] = kv.second.get_str();
  }
}

Path_Converter_Params::Path_Converter_Type Path_Converter_Params::name_to_type(const char* name,
                                                                               int len)
{
  // A non-positive len gives TYPE_NONE before the table is searched, as does a null or empty name.
  if (name == nullptr || *name == '\0' || len <= 0)
    return TYPE_NONE;
  // The length is passed on, so name need not end at len.
  return get_key_value_entry(path_converter_type_table, name, static_cast<std::size_t>(len))->value;
}

const char* Path_Converter_Params::type_to_name(Path_Converter_Type type)
{
  return get_key_value_entry(path_converter_type_table, type)->key;
}

MTF_FS::IPath_Converter_var make_path_converter(const Path_Converter_Params& params)
{
  // The "none" converter is returned unwrapped and is not length-limited.
  if (params.type.empty() || params.type == "none")
    return MTF_FS::create_dummy_path_converter();

  // An empty handle, passed as each converter's next, marks the end of the chain.
  MTF_FS::IPath_Converter_var const none;
  MTF_FS::IPath_Converter_var conv;
  // The comparisons are exact; a type such as "Strip" leaves conv empty.
  if (params.type == "invalid_char")
    conv = make_invalid_char_converter(params.invalid_handler, none);
  else if (params.type == "strip")
    conv = MTF_FS::create_strip_components_path_converter(params.location,
                                                          params.strip_components, none);
  else if (params.type == "transform")
    conv = MTF_FS::create_transform_path_converter(params.location, params.transform_map, true,
                                                   none);
  // Without a base converter, no length wrapper is built.
  if (conv.get() == nullptr)
    return conv;
  // The wrapper is created with conv as its next converter.
  return MTF_FS::create_skip_too_long_path_converter(HDFS_MAX_NAME, HDFS_MAX_PATH, HDFS_SEPARATOR,
                                                     conv);
}
