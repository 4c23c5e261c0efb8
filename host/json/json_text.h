#ifndef HOST_JSON_JSON_TEXT_H
#define HOST_JSON_JSON_TEXT_H

// JSON text to and from json_spirit::Value.

#include <cstddef>
#include <string>

#include <yajl/yajl_common.h>

#include "host/json/value.h"

// Parses one JSON text into `value`. False, with `value` untouched, when the
// text is malformed or nests deeper than max_json_depth. Integers keep
// their sign: a number that fits int64 is signed, a larger one that fits
// uint64 unsigned; any other number is a real.
bool loads_json(const char* text, std::size_t len, json_spirit::Value& value);
bool loads_json(const std::string& text, json_spirit::Value& value);

// Deeper nesting than this is refused: the value's copies and destruction
// recurse once per level, so a hostile document must not choose the depth;
// and the generator writes no deeper, so whatever reads also dumps.
constexpr std::size_t max_json_depth = YAJL_MAX_DEPTH - 1;

// The JSON text of a value, compact or pretty-printed. Secure strings are
// written as plain strings (that is what travels in requests); a log line
// may ask for them to be masked instead. A value nested deeper than
// max_json_depth has no text: ok() is false and the text empty.
class JSON_Dump {
public:
  enum Secrets { SECRETS_PLAIN, SECRETS_MASKED };

  JSON_Dump(const json_spirit::Value& value, bool pretty, Secrets secrets = SECRETS_PLAIN);
  ~JSON_Dump();

  JSON_Dump(const JSON_Dump&) = delete;
  JSON_Dump& operator=(const JSON_Dump&) = delete;

  bool ok() const { return ok_; }
  const char* c_str() const { return text_.c_str(); }
  const std::string& str() const { return text_; }

private:
  std::string text_;
  bool has_secrets_ = false;
  bool ok_ = false;
};

#endif
