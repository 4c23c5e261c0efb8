#ifndef LUMO_MAP_FIND_H
#define LUMO_MAP_FIND_H

// Find-or-insert with one search: the iterator is where the key is, or where
// it belongs, so a missing entry is added with emplace_hint at that spot.

#include <type_traits>
#include <utility>

// Map may be const (a const_iterator comes back then).
template <typename Map>
auto map_find_hint(Map& m, const typename std::remove_const_t<Map>::key_type& key)
  -> std::pair<decltype(m.lower_bound(key)), bool>
{
  auto it = m.lower_bound(key);
  bool const found = it != m.end() && it->first == key;
  return {it, found};
}

#endif
