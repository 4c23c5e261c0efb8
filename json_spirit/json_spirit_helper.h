#ifndef JSON_SPIRIT_JSON_SPIRIT_HELPER_H
#define JSON_SPIRIT_JSON_SPIRIT_HELPER_H

// Integer reads beneath the record loaders: the flag word that tells a read
// whether an absent key is an error, and the reads of integer widths and
// enumerations that the JSON value's own getters do not cover.

#include <cstdint>
#include <string>
#include <type_traits>

#include "host/json/value.h"

namespace json_spirit {

enum Flag {
  FG_NOTHROW = 0,  // an absent key is not an error
  FG_THROW = 1,    // an absent or unreadable key throws
  FG_BRK_UNT_CHROOT = 2
};

typedef std::uint32_t Flags;

// Only bit 0 decides; the other bits mean nothing to a read.
inline bool throws(Flags flags) { return (flags & FG_THROW) != 0; }

// Integers and enumerations a read can narrow into (bool has its own read).
template <typename T>
struct is_integer_target
  : std::integral_constant<bool, (std::is_integral<T>::value || std::is_enum<T>::value) &&
                                     !std::is_same<T, bool>::value> {};

// Keeps the low bits that fit the target, without a range check: ports and
// counts arrive as 64-bit numbers and are cut to their field's width.
template <typename T, typename N>
T narrow_integer(N n)
{
  if constexpr (std::is_enum<T>::value)
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(n));
  else
    return static_cast<T>(n);
}

// Throwing read: signed targets through the signed 64-bit getter, unsigned
// targets and enumerations through the unsigned one.
template <typename T, bool Signed = std::is_signed<T>::value>
struct Integral_Getter {
  static T object_get_or_throw(const Object& obj, const std::string& key)
  {
    return narrow_integer<T>(object_get_int64_or_throw(obj, key));
  }
};

template <typename T>
struct Integral_Getter<T, false> {
  static T object_get_or_throw(const Object& obj, const std::string& key)
  {
    return narrow_integer<T>(object_get_uint64_or_throw(obj, key));
  }
};

// Non-throwing read for the widths the value's overloads leave out (short,
// unsigned short, enumerations): a signed 64-bit read, narrowed. The
// value's own overloads of the exact type win for int, long and the rest.
template <typename T>
std::enable_if_t<is_integer_target<T>::value, bool> object_get(const Object& obj, const std::string& key,
                                                                T& target)
{
  long n = 0;
  if (!object_get(obj, key, n))
    return false;
  target = narrow_integer<T>(n);
  return true;
}

// The integer read of an extraction step; true when the target was set.
template <typename T>
bool object_get_may_throw(const Object& obj, const std::string& key, T& target, bool throwing)
{
  static_assert(is_integer_target<T>::value, "integer or enumeration targets only");
  if (!throwing)
    return object_get(obj, key, target);
  target = Integral_Getter<T>::object_get_or_throw(obj, key);
  return true;
}

// The number under the key, or the default when it is absent or unreadable.
template <typename T>
T object_get_or_default(const Object& obj, const std::string& key, const T& default_value)
{
  T value = default_value;
  return object_get(obj, key, value) ? value : default_value;
}

}  // namespace json_spirit

#endif
