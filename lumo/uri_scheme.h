/*
 * Classifies storage schemes and URIs by prefix, each test a null-checked strncmp against a
 * literal of known length.
 */
#ifndef LUMO_URI_SCHEME_H
#define LUMO_URI_SCHEME_H

// Storage URI tests: case-sensitive prefix comparisons. A NULL text is no
// match.

#include <cstddef>
#include <cstring>

namespace lumo_detail {

inline bool starts_with(const char* text, const char* prefix, std::size_t n) noexcept
{
  // strncmp stops at the text's NUL, so a text shorter than the prefix fails instead of being read
  // past; `n` must equal the literal's length.
  return text != nullptr && std::strncmp(text, prefix, n) == 0;
}

}  // namespace lumo_detail

// "v5t" and "v5ts".
inline bool is_v5t_scheme(const char* scheme) noexcept
{
  // Only three characters are compared, so any scheme starting with v5t matches.
  return lumo_detail::starts_with(scheme, "v5t", 3);
}

// "lanfree" and "lanfrees".
inline bool is_lanfree_scheme(const char* scheme) noexcept
{
  return lumo_detail::starts_with(scheme, "lanfree", 7);
}

inline bool is_v5t_uri(const char* uri) noexcept
{
  // Each form requires the full "://" after the scheme name.
  return lumo_detail::starts_with(uri, "v5t://", 6) || lumo_detail::starts_with(uri, "v5ts://", 7);
}

inline bool is_mtf_uri(const char* uri) noexcept
{
  return lumo_detail::starts_with(uri, "mtf://", 6) || lumo_detail::starts_with(uri, "mtfs://", 7);
}

inline bool is_lanfree_uri(const char* uri) noexcept
{
  return lumo_detail::starts_with(uri, "lanfree://", 10) ||
         lumo_detail::starts_with(uri, "lanfrees://", 11);
}

#endif
