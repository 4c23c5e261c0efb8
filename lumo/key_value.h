#ifndef LUMO_KEY_VALUE_H
#define LUMO_KEY_VALUE_H

// Constant name/value tables: a plain array of rows ended by a row whose key
// is NULL; that row's value is the table's answer for an unknown name.
// Lookups never return NULL: the matching row or the terminator row.

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename V>
struct Key2_Value_T {
  using value_type = V;

  const char* key;
  std::size_t len;
  V value;
};

// A row from a string literal, its length counted at compile time.
#define LUMO_KEY2_VALUE(name, value) {name, sizeof(name) - 1, value}
// The terminator row carrying the table's default.
#define LUMO_KEY2_VALUE_END(value) {nullptr, 0, value}

// By name: only a whole name matches (same length, same characters,
// case-sensitive).
template <typename V>
const Key2_Value_T<V>* get_key_value_entry(const Key2_Value_T<V>* table, const char* name,
                                           std::size_t n)
{
  for (; table->key != nullptr; ++table)
    if (table->len == n && name != nullptr && std::memcmp(table->key, name, n) == 0)
      return table;
  return table;
}

// By name given as the characters [first, last).
template <typename V>
const Key2_Value_T<V>* get_key_value_entry(const Key2_Value_T<V>* table, const char* first,
                                           const char* last)
{
  std::size_t const n = static_cast<std::size_t>(last - first);
  for (; table->key != nullptr; ++table)
    if (table->len == n && std::memcmp(table->key, first, n) == 0)
      return table;
  return table;
}

// By value: the first row holding it, compared as 32-bit values.
// The value is not deduced, so a literal of another integer type still finds
// the table's row type.
template <typename V>
const Key2_Value_T<V>* get_key_value_entry(const Key2_Value_T<V>* table,
                                           typename Key2_Value_T<V>::value_type value)
{
  for (; table->key != nullptr; ++table)
    if (static_cast<std::uint32_t>(table->value) == static_cast<std::uint32_t>(value))
      return table;
  return table;
}

#endif
