#ifndef JSON_SPIRIT_ASSIGN_H
#define JSON_SPIRIT_ASSIGN_H

// Writing records into JSON objects with chained (key, value) steps:
//
//   insert(obj)("type", converter_type)("location", location)
//              ("tables", skip_if(std::move(tables), tables.empty()))
//              ("comment", skip_empty(comment));
//
// A step replaces an existing entry of its key. Object_Maker and
// Array_Maker build an object or array value inside one expression.

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "host/json/value.h"

namespace json_spirit {

// Leaves its key out unless valid; the value is held by reference for the
// one step that uses it.
template <typename T>
struct Skip_Inserting_Tag {
  T value;
  bool valid;
};

struct Skip_Empty_Tag : Skip_Inserting_Tag<const std::string&> {
  explicit Skip_Empty_Tag(const std::string& s) : Skip_Inserting_Tag<const std::string&>{s, !s.empty()} {}
};

// The array is moved under the key unless the condition holds.
inline Skip_Inserting_Tag<Array&&> skip_if(Array&& value, bool condition)
{
  return Skip_Inserting_Tag<Array&&>{std::move(value), !condition};
}

struct Skip_Empty_Helper {
  Skip_Empty_Tag operator()(const std::string& s) const { return Skip_Empty_Tag(s); }
};

// The string is copied under the key unless it is empty.
constexpr Skip_Empty_Helper skip_empty{};

// The value a step writes: short and enumerations widen to a signed int;
// everything else is one of the value's own constructors.
template <typename V>
Value make_inserted_value(V&& v)
{
  using Plain = std::remove_cv_t<std::remove_reference_t<V>>;
  if constexpr (std::is_enum<Plain>::value)
    return Value(static_cast<int>(v));
  else if constexpr (std::is_same<Plain, short>::value || std::is_same<Plain, unsigned short>::value)
    return Value(static_cast<int>(v));
  else
    return Value(std::forward<V>(v));
}

// The steps shared by the inserter and the object maker; D gives the
// object written through its member `obj`. A step on a temporary returns an
// rvalue, on a named writer a reference, so chains work on both.
template <typename D>
class Object_Insert_Steps {
public:
  template <typename V>
  D& operator()(const std::string& key, V&& value) &
  {
    put(key, std::forward<V>(value));
    return self();
  }

  template <typename V>
  D&& operator()(const std::string& key, V&& value) &&
  {
    put(key, std::forward<V>(value));
    return std::move(self());
  }

  // Every pair as a string; keys the object already has keep their values.
  D& operator()(const std::map<std::string, std::string>& pairs) &
  {
    self().obj.insert(pairs.begin(), pairs.end());
    return self();
  }

  D&& operator()(const std::map<std::string, std::string>& pairs) &&
  {
    self().obj.insert(pairs.begin(), pairs.end());
    return std::move(self());
  }

private:
  D& self() { return static_cast<D&>(*this); }

  template <typename V>
  void put(const std::string& key, V&& value)
  {
    self().obj[key] = make_inserted_value(std::forward<V>(value));
  }

  template <typename T>
  void put(const std::string& key, Skip_Inserting_Tag<T>&& tag)
  {
    if (tag.valid)
      self().obj[key] = Value(std::forward<T>(tag.value));
  }

  void put(const std::string& key, Skip_Empty_Tag&& tag)
  {
    if (tag.valid)
      self().obj[key] = Value(tag.value);
  }
};

class Object_Inserter : public Object_Insert_Steps<Object_Inserter> {
public:
  explicit Object_Inserter(Object& o) : obj(o) {}

  Object& obj;
};

inline Object_Inserter insert(Object& obj) { return Object_Inserter(obj); }

// Replace whatever the value held by a new empty container, to be filled.
inline Object& to_new_object(Value& value)
{
  value = Value(Object());
  return value.get_obj();
}

inline Array& to_new_array(Value& value)
{
  value = Value(Array());
  return value.get_array();
}

// A value holding an object that its own steps fill; usable wherever a
// value is expected once the chain is done.
class Object_Maker : public Value, public Object_Insert_Steps<Object_Maker> {
public:
  Object_Maker() : Value(Object()), obj(get_obj()) {}
  // The copy gets its own object and writes into that one.
  Object_Maker(const Object_Maker& other) : Value(other), Object_Insert_Steps<Object_Maker>(), obj(get_obj()) {}
  Object_Maker(Object_Maker&& other) noexcept
    : Value(static_cast<Value&&>(other)), Object_Insert_Steps<Object_Maker>(), obj(get_obj())
  {
  }
  // Assigning another value would leave `obj` dangling.
  Object_Maker& operator=(const Object_Maker&) = delete;
  Object_Maker& operator=(Object_Maker&&) = delete;

  using Object_Insert_Steps<Object_Maker>::operator();

  Object& obj;
};

// A value holding an array, filled from iterator ranges.
class Array_Maker : public Value {
public:
  Array_Maker() : Value(Array()), arr(get_array()) {}
  Array_Maker(const Array_Maker& other) : Value(other), arr(get_array()) {}
  Array_Maker(Array_Maker&& other) noexcept : Value(static_cast<Value&&>(other)), arr(get_array()) {}
  Array_Maker& operator=(const Array_Maker&) = delete;
  Array_Maker& operator=(Array_Maker&&) = delete;

  // One value per element (strings and values); one reservation of the
  // current size plus the hint when the hint is not 0.
  template <typename It>
  Array_Maker& operator()(It first, It last, std::size_t hint = 0) &
  {
    append(first, last, hint);
    return *this;
  }

  template <typename It>
  Array_Maker&& operator()(It first, It last, std::size_t hint = 0) &&
  {
    append(first, last, hint);
    return std::move(*this);
  }

  Array& arr;

private:
  template <typename It>
  void append(It first, It last, std::size_t hint)
  {
    if (hint != 0)
      arr.reserve(arr.size() + hint);
    for (; first != last; ++first)
      arr.emplace_back(*first);
  }
};

}  // namespace json_spirit

#endif
