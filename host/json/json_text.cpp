/*
 * Converts between JSON text and json_spirit values. Value_Builder takes the parse events and
 * keeps a stack of pointers to the open containers, placing each new value into the innermost one
 * or as the root. Value_Writer walks a value and feeds it to the generator. JSON_Dump renders once
 * at construction, and when unmasked secure-string text went into the output it wipes the
 * generator and, on destruction, its own copy of the text.
 */
#include "host/json/json_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/json/yajl_gen.h"
#include "host/json/yajl_handler.h"
#include "host/util/secure_memset.h"

using json_spirit::Array;
using json_spirit::Object;
using json_spirit::Value;

namespace {

// Builds a value from the parse events. Open containers are kept as
// pointers: a container only grows while it is the innermost open one, so
// the pointers to its parents' elements stay valid.
class Value_Builder : public YAJL_Handler {
public:
  Value root;

  bool handle_null_i() override { return add(Value()); }
  bool handle_boolean_i(bool b) override { return add(Value(b)); }
  bool handle_string_i(const char* s, std::size_t len) override { return add(Value(std::string(s, len))); }

  bool handle_number_i(const char* s, std::size_t len) override
  {
    const char* end = s + len;
    std::int64_t i = 0;
    // Integers are tried as int64, then uint64, then double, and each parse must use the whole
    // text. "-3" is an int64, "18446744073709551615" overflows int64 and becomes a uint64, and
    // "1.5" stops both integer parses at the '.' and becomes a double.
    auto r = std::from_chars(s, end, i);
    if (r.ec == std::errc() && r.ptr == end)
      return add(Value(static_cast<long long>(i)));
    std::uint64_t u = 0;
    auto ru = std::from_chars(s, end, u);
    if (ru.ec == std::errc() && ru.ptr == end)
      return add(Value(static_cast<unsigned long long>(u)));
    double d = 0;
    auto rd = std::from_chars(s, end, d);
    // Only a number that is not a valid double in range fails here, such as "1e999".
    if (rd.ec != std::errc() || rd.ptr != end) {
      set_error("number " + std::string(s, len) + " is out of range");
      return false;
    }
    return add(Value(d));
  }

  bool handle_map_key_i(const char* s, std::size_t len) override
  {
    key_.assign(s, len);
    return true;
  }

  bool handle_start_map_i() override { return open(Value(Object())); }
  bool handle_start_array_i() override { return open(Value(Array())); }
  bool handle_end_map_i() override { return close(); }
  bool handle_end_array_i() override { return close(); }

private:
  Value* place(Value&& v)
  {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value& top = *open_.back();
    if (top.type() == json_spirit::array_type) {
      top.get_array().push_back(std::move(v));
      return &top.get_array().back();
    }
    // A repeated key keeps the later value.
    Value& slot = top.get_obj()[key_];
    slot = std::move(v);
    return &slot;
  }

  bool add(Value&& v)
  {
    place(std::move(v));
    return true;
  }

  bool open(Value&& container)
  {
    // Nesting deeper than max_json_depth stops the parse with an error, so the stack of open
    // containers stays bounded.
    if (open_.size() >= max_json_depth) {
      set_error("JSON text nests deeper than " + std::to_string(max_json_depth) + " levels");
      return false;
    }
    // The container is first placed in its parent and its address is then pushed, so later values
    // go into it where it lies.
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close()
  {
    open_.pop_back();
    return true;
  }

  std::vector<Value*> open_;
  std::string key_;
};

class Value_Writer {
public:
  Value_Writer(YAJL_Gen& gen, JSON_Dump::Secrets secrets) : gen_(gen), secrets_(secrets) {}

  bool wrote_secret = false;

  void write(const Value& v)
  {
    switch (v.type()) {
      case json_spirit::obj_type: {
        YAJL_Map_Guard map(gen_);
        for (const auto& member : v.get_obj()) {
          gen_ << member.first;
          write(member.second);
        }
        break;
      }
      case json_spirit::array_type: {
        YAJL_Array_Guard array(gen_);
        for (const Value& element : v.get_array())
          write(element);
        break;
      }
      case json_spirit::str_type: gen_ << v.get_str(); break;
      case json_spirit::secure_str_type: {
        const secure_string& s = v.get_secure_str();
        if (secrets_ == JSON_Dump::SECRETS_MASKED) {
          gen_ << "******";
        } else {
          // Records that the output holds a real secret, so JSON_Dump wipes it.
          wrote_secret = true;
          gen_ << YAJL_Gen::Str(s.data(), s.size());
        }
        break;
      }
      case json_spirit::bool_type: gen_ << v.get_bool(); break;
      case json_spirit::int_type:
        // Values above the int64 range are written unsigned so they keep their value.
        if (v.is_uint64())
          gen_ << static_cast<unsigned long long>(v.get_uint64());
        else
          gen_ << static_cast<long long>(v.get_int64());
        break;
      case json_spirit::real_type: gen_ << v.get_real(); break;
      case json_spirit::null_type: gen_ << nullptr; break;
    }
  }

private:
  YAJL_Gen& gen_;
  JSON_Dump::Secrets secrets_;
};

}  // namespace

bool loads_json(const char* text, std::size_t len, Value& value)
{
  if (text == nullptr)
    return false;
  Value_Builder builder;
  if (!builder.parse(text, len))
    return false;
  // value is assigned only after a successful parse, so a failure leaves its old content.
  value = std::move(builder.root);
  return true;
}

bool loads_json(const std::string& text, Value& value) { return loads_json(text.data(), text.size(), value); }

JSON_Dump::JSON_Dump(const Value& value, bool pretty, Secrets secrets)
{
  YAJL_Gen gen(pretty);
  Value_Writer writer(gen, secrets);
  writer.write(value);
  has_secrets_ = writer.wrote_secret;
  ok_ = gen.ok();
  // The text is taken only when the generator reports no error; otherwise text_ stays empty and
  // ok_ is false.
  if (ok_)
    text_ = gen.str();
  if (has_secrets_)
    gen.wipe();
}

JSON_Dump::~JSON_Dump()
{
  // Zeroes the text in place when it held a secret, before the string frees its memory.
  if (has_secrets_ && !text_.empty())
    secure_memset(&text_[0], 0, text_.size());
}
