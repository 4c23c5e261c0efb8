#ifndef LUMO_HTTP_HELPERS_H
#define LUMO_HTTP_HELPERS_H

// URL percent-encoding with a flag word, and the query-string builder the
// REST clients append their name=value pairs with.

#include <iterator>
#include <string>

// One bit each; a set keep flag leaves its character unencoded.
enum {
  HUT_FLAG_SLASH = 1,          // encode '/' (it passes unchanged otherwise)
  HUT_FLAG_SPACE = 2,          // a space becomes '+'
  HUT_FLAG_UPPERCASE = 4,      // upper-case hexadecimal digits
  HUT_FLAG_KEEP_COLON = 8,
  HUT_FLAG_KEEP_LEFT_PAREN = 16,
  HUT_FLAG_KEEP_RIGHT_PAREN = 32,
  HUT_FLAG_KEEP_SINGLE_QUOTE = 64,
  HUT_FLAG_KEEP_ASTERISK = 128,
  HUT_FLAG_KEEP_EXCLAMATION = 512,
  HUT_FLAG_KEEP_POUND = 1024,
  HUT_FLAG_KEEP_DOLLAR = 2048,
  HUT_FLAG_KEEP_AMPERSAND = 4096,
  HUT_FLAG_KEEP_PLUS = 8192,
  HUT_FLAG_KEEP_COMMA = 16384,
  HUT_FLAG_KEEP_SEMICOLON = 32768,
  HUT_FLAG_KEEP_EQUAL = 0x10000,
  HUT_FLAG_KEEP_QUESTION = 0x20000,
  HUT_FLAG_KEEP_AT = 0x40000,
  // What a browser's encodeURIComponent keeps: ( ) ' * ! (and '/' encoded).
  HUT_FLAG_JS_ENCODE_URI_COMPONENT = HUT_FLAG_SLASH | HUT_FLAG_UPPERCASE |
                                     HUT_FLAG_KEEP_LEFT_PAREN | HUT_FLAG_KEEP_RIGHT_PAREN |
                                     HUT_FLAG_KEEP_SINGLE_QUOTE | HUT_FLAG_KEEP_ASTERISK |
                                     HUT_FLAG_KEEP_EXCLAMATION,
  // What a browser's encodeURI keeps: every keep flag, '/' kept.
  HUT_FLAG_JS_ENCODE_URI = HUT_FLAG_UPPERCASE | HUT_FLAG_KEEP_COLON | HUT_FLAG_KEEP_LEFT_PAREN |
                           HUT_FLAG_KEEP_RIGHT_PAREN | HUT_FLAG_KEEP_SINGLE_QUOTE |
                           HUT_FLAG_KEEP_ASTERISK | HUT_FLAG_KEEP_EXCLAMATION |
                           HUT_FLAG_KEEP_POUND | HUT_FLAG_KEEP_DOLLAR | HUT_FLAG_KEEP_AMPERSAND |
                           HUT_FLAG_KEEP_PLUS | HUT_FLAG_KEEP_COMMA | HUT_FLAG_KEEP_SEMICOLON |
                           HUT_FLAG_KEEP_EQUAL | HUT_FLAG_KEEP_QUESTION | HUT_FLAG_KEEP_AT
};

static_assert(HUT_FLAG_JS_ENCODE_URI_COMPONENT == 757, "encodeURIComponent flag word");
static_assert(HUT_FLAG_JS_ENCODE_URI == 0x7fefc, "encodeURI flag word");

namespace lumo_detail {

// The keep flag that names `c`, or 0.
inline unsigned int http_keep_flag(unsigned char c) noexcept
{
  switch (c) {
  case ':': return HUT_FLAG_KEEP_COLON;
  case '(': return HUT_FLAG_KEEP_LEFT_PAREN;
  case ')': return HUT_FLAG_KEEP_RIGHT_PAREN;
  case '\'': return HUT_FLAG_KEEP_SINGLE_QUOTE;
  case '*': return HUT_FLAG_KEEP_ASTERISK;
  case '!': return HUT_FLAG_KEEP_EXCLAMATION;
  case '#': return HUT_FLAG_KEEP_POUND;
  case '$': return HUT_FLAG_KEEP_DOLLAR;
  case '&': return HUT_FLAG_KEEP_AMPERSAND;
  case '+': return HUT_FLAG_KEEP_PLUS;
  case ',': return HUT_FLAG_KEEP_COMMA;
  case ';': return HUT_FLAG_KEEP_SEMICOLON;
  case '=': return HUT_FLAG_KEEP_EQUAL;
  case '?': return HUT_FLAG_KEEP_QUESTION;
  case '@': return HUT_FLAG_KEEP_AT;
  default: return 0;
  }
}

inline bool http_unreserved(unsigned char c) noexcept
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace lumo_detail

// Writes `text` percent-encoded under `flags` to `out`. False, and nothing
// written, for a NULL or empty text.
template <typename OutputIterator>
bool http_encode_string_i(const char* text, unsigned int flags, OutputIterator out)
{
  if (text == nullptr || *text == '\0')
    return false;
  const char* const digits =
    (flags & HUT_FLAG_UPPERCASE) != 0 ? "0123456789ABCDEF" : "0123456789abcdef";
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char const c = static_cast<unsigned char>(*p);
    unsigned int const keep = lumo_detail::http_keep_flag(c);
    if (lumo_detail::http_unreserved(c) || (c == '/' && (flags & HUT_FLAG_SLASH) == 0) ||
        (keep != 0 && (flags & keep) != 0)) {
      *out++ = static_cast<char>(c);
    } else if (c == ' ' && (flags & HUT_FLAG_SPACE) != 0) {
      *out++ = '+';
    } else {
      *out++ = '%';
      *out++ = digits[c >> 4];
      *out++ = digits[c & 0x0f];
    }
  }
  return true;
}

// Appends name=value pairs joined by '&' to a query string.
template <typename OutputIterator>
class HTTP_Query_String_Builder_T {
public:
  // The flag word of every encoding the builder does: '/' encoded, space '+'.
  enum { ENCODE_FLAGS = HUT_FLAG_SLASH | HUT_FLAG_SPACE };

  // `has_pair`: the query already holds a pair, so the first one written
  // here needs a leading '&'.
  HTTP_Query_String_Builder_T(OutputIterator iter, bool has_pair) : iter_(iter), sep_(has_pair) {}

  // A NULL or empty name writes nothing. A NULL value writes the bare name,
  // an empty one "name=".
  HTTP_Query_String_Builder_T& operator()(const char* name, const char* value,
                                          bool encode_name = true, bool encode_value = true,
                                          const char* prefix = nullptr)
  {
    if (name == nullptr || *name == '\0')
      return *this;
    if (sep_)
      *iter_++ = '&';
    else
      sep_ = true;
    if (prefix != nullptr)
      write(prefix, encode_name);
    write(name, encode_name);
    if (value != nullptr) {
      *iter_++ = '=';
      write(value, encode_value);
    }
    return *this;
  }

  HTTP_Query_String_Builder_T& operator()(const std::string& name, const std::string& value)
  {
    return (*this)(name.c_str(), value.c_str());
  }

private:
  void write(const char* text, bool encode)
  {
    if (encode) {
      // By reference, so any output iterator advances here, not in a copy.
      http_encode_string_i<OutputIterator&>(text, ENCODE_FLAGS, iter_);
      return;
    }
    for (; *text != '\0'; ++text)
      *iter_++ = *text;
  }

  OutputIterator iter_;
  bool sep_;
};

using HTTP_Query_String_Builder = HTTP_Query_String_Builder_T<std::back_insert_iterator<std::string>>;

#endif
