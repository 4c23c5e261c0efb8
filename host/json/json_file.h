#ifndef HOST_JSON_JSON_FILE_H
#define HOST_JSON_JSON_FILE_H

// JSON documents kept in files (caches, state). Paths under the product's
// roots are placed below VANTREL3_ROOT when it is set (map_product_root).

#include <sys/types.h>

#include <string>

#include "host/json/value.h"

enum JSON_File_Flag {
  // Failure is an expected state (a cache that may be missing or stale):
  // no log line for it.
  JSON_FILE_QUIET = 1
};

// Reads and parses the file. False, with `value` untouched, when the file
// cannot be read or holds no well-formed JSON text.
bool load_json(const std::string& path, json_spirit::Value& value, int flags);

// Creates or replaces the file with the value's JSON text, with the given
// permission bits. The text is written to a temporary file in the same
// directory and renamed over the path, so a reader sees the old document or
// the new one, never a partial one.
bool dump_json(const std::string& path, const json_spirit::Value& value, int flags, bool pretty, mode_t mode);

// The whole content of a file; false with errno set when it cannot be read.
bool read_whole_file(const std::string& path, std::string& content);

#endif
