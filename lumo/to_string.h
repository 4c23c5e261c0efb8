#ifndef LUMO_TO_STRING_H
#define LUMO_TO_STRING_H

#include <cstring>
#include <string>
#include <type_traits>

namespace lumo {

// Decimal text of an integer.
template <typename T, bool = std::is_integral<T>::value>
std::string to_string(T value)
{
  static_assert(std::is_integral<T>::value, "decimal text of integers only");
  return std::to_string(value);
}

// The value's decimal text wrapped in prefix and suffix, or nothing when that
// text is exactly `text`: a literal operand of a check (its source text is its
// value) adds nothing to the message, a variable shows its value.
template <typename T>
std::string to_string_if_ne(T value, const char* text, const char* prefix, const char* suffix)
{
  std::string t = lumo::to_string<T, true>(value);
  if (text != nullptr && t == text)
    return std::string();
  std::string out = prefix != nullptr ? prefix : "";
  out += t;
  out += suffix != nullptr ? suffix : "";
  return out;
}

}  // namespace lumo

template <typename T, bool = true>
std::string to_string_for_lumo_check_macro(T value, const char* text)
{
  return lumo::to_string_if_ne(value, text, "(", ")");
}

#endif
