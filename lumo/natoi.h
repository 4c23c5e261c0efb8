#ifndef LUMO_NATOI_H
#define LUMO_NATOI_H

// Bounded decimal parsing: an optional sign and digits, within [first,
// last), up to the first other character. errno always tells the outcome:
// 0 on success, EINVAL when no digit was read (or a '-' for an unsigned
// type), ERANGE on overflow in either direction, which answers T's maximum.
// No white space is skipped. Callers test errno, not the value.

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

template <typename Iter>
struct natoi_traits {
  // Iterator form: the text is not empty. A std::string's end is never
  // dereferenced, so an empty range counts as an empty text.
  static bool pre_cond(Iter first, Iter last) { return first != last && *first != '\0'; }
};

// Pointer form: also not NULL.
template <typename C>
struct natoi_traits<C*> {
  static bool pre_cond(C* first, C* last)
  {
    return first != nullptr && first != last && *first != '\0';
  }
};

template <typename T, typename Iter>
T natoi(Iter first, Iter last, Iter* end = nullptr)
{
  static_assert(std::is_integral<T>::value, "natoi parses integers");
  using U = std::make_unsigned_t<T>;

  if (end != nullptr)
    *end = first;
  if (!natoi_traits<Iter>::pre_cond(first, last)) {
    errno = EINVAL;
    return 0;
  }

  bool negative = false;
  if (*first == '+') {
    ++first;
  } else if (*first == '-') {
    if (!std::is_signed<T>::value) {
      errno = EINVAL;
      return 0;
    }
    negative = true;
    ++first;
  }

  // The most negative value of T is one past its maximum in magnitude.
  U const limit = static_cast<U>(static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1 : 0));
  U const q = static_cast<U>(limit / 10);
  U const r = static_cast<U>(limit % 10);

  U acc = 0;
  bool any = false;
  bool overflow = false;
  Iter p = first;
  for (; p != last; ++p) {
    char const c = *p;
    if (c < '0' || c > '9')
      break;
    U const d = static_cast<U>(c - '0');
    if (acc > q || (acc == q && d > r)) {
      overflow = true;
      break;
    }
    acc = static_cast<U>(acc * 10 + d);
    any = true;
  }
  if (end != nullptr)
    *end = p;

  if (overflow) {
    errno = ERANGE;
    return std::numeric_limits<T>::max();
  }
  if (!any) {
    errno = EINVAL;
    return 0;
  }
  errno = 0;
  return negative ? static_cast<T>(static_cast<U>(U(0) - acc)) : static_cast<T>(acc);
}

// Over the n characters at p.
template <typename T>
T natoi(const char* p, std::size_t n)
{
  return natoi<T, const char*>(p, p != nullptr ? p + n : p, nullptr);
}

#endif
