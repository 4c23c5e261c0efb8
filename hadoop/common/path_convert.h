#ifndef HADOOP_COMMON_PATH_CONVERT_H
#define HADOOP_COMMON_PATH_CONVERT_H

// Where restored entries land: the conversion a restore job asks for (drop
// leading components below the target location, rewrite path prefixes by a
// map, or deal with characters HDFS refuses in names), carried in the
// "hadoop.restore" request as "path_converter_params":
//
//   {"type": "strip", "location": "/restore", "value": 2}
//   {"type": "transform", "location": "/restore", "value": {"/data": "/new"}}
//
// and turned by `make_path_converter` into the chain of host converters the
// backup-set reader applies to every entry's target path.

#include <cstddef>
#include <string>

#include "host/json/value.h"
#include "host/mtf/fs/path_converter.h"
#include "host/mtf/fs/path_converters.h"
#include "lumo/key_value.h"

struct Path_Converter_Params {
  enum Path_Converter_Type {
    TYPE_NONE = 0,
    TYPE_INVALID_CHAR = 1,
    TYPE_STRIP = 2,
    TYPE_TRANSFORM = 3
  };

  typedef MTF_FS::Transform_Map_Type Transform_Map_Type;

  // "none", "invalid_char", "strip" or "transform".
  std::string type = "none";
  // The base location of a strip or transform conversion.
  std::string location;
  // "skip", "erase" or "escape"; the JSON form does not carry it.
  std::string invalid_handler;
  // Source prefix -> target prefix (transform).
  Transform_Map_Type transform_map;
  // Leading components to drop (strip).
  std::size_t strip_components = 0;

  // Writes "type" and "location", and "value": the map when it is not
  // empty (a count is then lost), else the count when it is not 0.
  void operator>>(json_spirit::Object& obj) const;

  // Takes "type" and "location" when they are strings, and "value": an
  // integer is the count, an object adds its string members to the map
  // (other members and other kinds are ignored). Absent keys leave the
  // fields alone. Throws json_spirit::Value_Error for a count that is
  // negative or does not fit a 32-bit signed integer.
  void operator<<(const json_spirit::Object& obj);

  // The type of the first `len` characters of `name`; TYPE_NONE for a null
  // or empty name and for a name that is not exactly one of the table's.
  static Path_Converter_Type name_to_type(const char* name, int len);
  // The name of the type, or NULL for a value outside the table.
  static const char* type_to_name(Path_Converter_Type type);
};

// "none" 0, "strip" 2, "transform" 3, "invalid_char" 1, then the terminator
// (no name, TYPE_NONE).
extern const Key2_Value_T<Path_Converter_Params::Path_Converter_Type> path_converter_type_table[];

// The converter chain of the parameters, names compared exactly:
// - "" or "none": the host's unchanging converter, alone;
// - "strip", "transform", and "invalid_char" with the handler "skip",
//   "erase" or "escape" (':' is the character HDFS refuses): that
//   converter, followed by the skip-too-long converter (names over 255,
//   paths over 4096 characters);
// - anything else, "invalid_char" without a known handler included: an
//   empty pointer (the restore runs without conversion).
MTF_FS::IPath_Converter_var make_path_converter(const Path_Converter_Params& params);

#endif
