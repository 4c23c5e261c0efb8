/*
 * Wraps a yajl generator so that each write is skipped once an earlier one failed; track keeps
 * only the first failing status. A null generator starts in the error state, which makes every
 * later call a no-op. Unsigned 64-bit numbers and reals are formatted here with to_chars and
 * handed to yajl as number text. str copies the generated buffer, and wipe zeroes that buffer in
 * place before clearing it.
 */
#include "host/json/yajl_gen.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "host/json/yajl_alloc.h"
#include "host/util/secure_memset.h"

YAJL_Gen::YAJL_Gen(yajl_gen_t* gen, bool owns) : gen_(gen), owns_(owns)
{
  // A null generator from the caller makes ok() false from the start.
  if (gen_ == nullptr)
    status_ = yajl_gen_in_error_state;
}

YAJL_Gen::YAJL_Gen(bool pretty) : gen_(yajl_gen_alloc(wiping_yajl_alloc_funcs())), owns_(true)
{
  if (gen_ == nullptr) {
    status_ = yajl_gen_in_error_state;
    return;
  }
  if (pretty) {
    yajl_gen_config(gen_, yajl_gen_beautify, 1);
    yajl_gen_config(gen_, yajl_gen_indent_string, "  ");
  }
}

YAJL_Gen::~YAJL_Gen()
{
  if (owns_ && gen_ != nullptr)
    yajl_gen_free(gen_);
}

std::string YAJL_Gen::str() const
{
  const unsigned char* buf = nullptr;
  std::size_t len = 0;
  // Empty when there is no generator or yajl refuses the buffer.
  if (gen_ == nullptr || yajl_gen_get_buf(gen_, &buf, &len) != yajl_gen_status_ok)
    return std::string();
  return std::string(reinterpret_cast<const char*>(buf), len);
}

void YAJL_Gen::wipe()
{
  const unsigned char* buf = nullptr;
  std::size_t len = 0;
  if (gen_ == nullptr || yajl_gen_get_buf(gen_, &buf, &len) != yajl_gen_status_ok)
    return;
  // yajl hands out its own buffer as const. The bytes are zeroed in place so the text is gone
  // before yajl_gen_clear empties the buffer.
  secure_memset(const_cast<unsigned char*>(buf), 0, len);
  yajl_gen_clear(gen_);
}

YAJL_Gen& YAJL_Gen::track(yajl_gen_status st)
{
  // Later statuses are dropped, so status() reports the first failure.
  if (status_ == yajl_gen_status_ok)
    status_ = st;
  return *this;
}

YAJL_Gen& YAJL_Gen::number(const char* text, std::size_t len)
{
  return ok() ? track(yajl_gen_number(gen_, text, len)) : *this;
}

YAJL_Gen& YAJL_Gen::operator<<(const Str& s)
{
  if (!ok())
    return *this;
  return track(yajl_gen_string(gen_, reinterpret_cast<const unsigned char*>(s.text), s.len));
}

YAJL_Gen& YAJL_Gen::operator<<(const char* s)
{
  // A null char pointer is written as JSON null rather than read by strlen.
  return s == nullptr ? *this << nullptr : *this << Str(s, std::strlen(s));
}

YAJL_Gen& YAJL_Gen::operator<<(bool b) { return ok() ? track(yajl_gen_bool(gen_, b ? 1 : 0)) : *this; }
YAJL_Gen& YAJL_Gen::operator<<(long long n) { return ok() ? track(yajl_gen_integer(gen_, n)) : *this; }

YAJL_Gen& YAJL_Gen::operator<<(unsigned long long n)
{
  // The largest uint64 has 20 digits, so 24 chars always suffice. The number goes through text
  // because yajl_gen_integer takes a signed long long.
  char text[24];
  auto r = std::to_chars(text, text + sizeof text, n);
  return number(text, static_cast<std::size_t>(r.ptr - text));
}

YAJL_Gen& YAJL_Gen::operator<<(double d)
{
  // NaN and the infinities become null.
  if (!std::isfinite(d))
    return *this << nullptr;
  char text[40];
  // Two chars are held back for the ".0" suffix. For 3.0 to_chars gives "3", which becomes "3.0",
  // while "1e+20" already has an exponent and is kept as it is.
  auto r = std::to_chars(text, text + sizeof text - 2, d);  // shortest text that reads back the same
  std::size_t len = static_cast<std::size_t>(r.ptr - text);
  if (std::memchr(text, '.', len) == nullptr && std::memchr(text, 'e', len) == nullptr) {
    text[len++] = '.';
    text[len++] = '0';
  }
  return number(text, len);
}

YAJL_Gen& YAJL_Gen::operator<<(std::nullptr_t) { return ok() ? track(yajl_gen_null(gen_)) : *this; }
YAJL_Gen& YAJL_Gen::open_map() { return ok() ? track(yajl_gen_map_open(gen_)) : *this; }
YAJL_Gen& YAJL_Gen::close_map() { return ok() ? track(yajl_gen_map_close(gen_)) : *this; }
YAJL_Gen& YAJL_Gen::open_array() { return ok() ? track(yajl_gen_array_open(gen_)) : *this; }
YAJL_Gen& YAJL_Gen::close_array() { return ok() ? track(yajl_gen_array_close(gen_)) : *this; }
