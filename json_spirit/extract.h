#ifndef JSON_SPIRIT_EXTRACT_H
#define JSON_SPIRIT_EXTRACT_H

// Records read themselves from a JSON object with a chain of steps, one per
// key, each naming the key and the variable it fills:
//
//   extract_or_throw(obj)("uuid", uuid_)("active_namenode", active_nn);
//
// extract_or_throw makes every key required (a missing key, or one of
// another kind, throws out of its step); extract makes every key optional
// (the target keeps its value, a pointer target becomes null). A third
// argument gives one step its own flags, e.g. an optional key inside a
// throwing chain. Steps run left to right; a throwing step leaves the
// targets of the earlier steps assigned and stops the chain.

#include <string>
#include <type_traits>
#include <utility>

#include "host/json/value.h"
#include "json_spirit/json_spirit_helper.h"

namespace json_spirit {

// The host getters of the three container-like kinds, chosen by type, on a
// const or a mutable object.
template <typename T>
struct Stored_Getters;

template <>
struct Stored_Getters<std::string> {
  template <typename O>
  static auto& or_throw(O& obj, const std::string& key) { return object_get_str_or_throw(obj, key); }
  template <typename O>
  static auto* ptr(O& obj, const std::string& key) { return object_get_str(obj, key); }
};

template <>
struct Stored_Getters<Object> {
  template <typename O>
  static auto& or_throw(O& obj, const std::string& key) { return object_get_object_or_throw(obj, key); }
  template <typename O>
  static auto* ptr(O& obj, const std::string& key) { return object_get_object(obj, key); }
};

template <>
struct Stored_Getters<Array> {
  template <typename O>
  static auto& or_throw(O& obj, const std::string& key) { return object_get_array_or_throw(obj, key); }
  template <typename O>
  static auto* ptr(O& obj, const std::string& key) { return object_get_array(obj, key); }
};

// Value targets: copies (or, on a move extractor, strings, objects and
// arrays moved out of the object it holds).
template <typename D, bool Move>
class Object_Value_Extractor {
public:
  D& operator()(const std::string& key, std::string& target, Flags flags) { return take(key, target, flags); }
  D& operator()(const std::string& key, Object& target, Flags flags) { return take(key, target, flags); }
  D& operator()(const std::string& key, Array& target, Flags flags) { return take(key, target, flags); }

  D& operator()(const std::string& key, secure_string& target, Flags flags)
  {
    if (throws(flags))
      target = object_get_secure_str_or_throw(source(), key);
    else
      object_get(source(), key, target);
    return self();
  }

  D& operator()(const std::string& key, bool& target, Flags flags)
  {
    if (throws(flags))
      target = object_get_bool_or_throw(source(), key);
    else
      object_get(source(), key, target);
    return self();
  }

  template <typename T, std::enable_if_t<is_integer_target<T>::value, int> = 0>
  D& operator()(const std::string& key, T& target, Flags flags)
  {
    object_get_may_throw(source(), key, target, throws(flags));
    return self();
  }

private:
  D& self() { return static_cast<D&>(*this); }
  const Object& source() { return self().obj_; }

  template <typename T>
  D& take(const std::string& key, T& target, Flags flags)
  {
    if constexpr (Move) {
      Object& held = self().obj_;
      if (throws(flags))
        target = std::move(Stored_Getters<T>::or_throw(held, key));
      else if (T* found = Stored_Getters<T>::ptr(held, key))
        target = std::move(*found);
    } else {
      if (throws(flags))
        target = Stored_Getters<T>::or_throw(source(), key);
      else
        object_get(source(), key, target);
    }
    return self();
  }
};

// Pointer targets: the address of the value stored under the key, no copy.
// Non-throwing steps always assign (null when absent or of another kind).
template <typename D, bool Const_Only>
class Object_Pointer_Extractor {
public:
  D& operator()(const std::string& key, const std::string*& target, Flags flags) { return point(key, target, flags); }
  D& operator()(const std::string& key, const Object*& target, Flags flags) { return point(key, target, flags); }
  D& operator()(const std::string& key, const Array*& target, Flags flags) { return point(key, target, flags); }

  // Mutable pointers let the caller change the source or move out of it.
  template <typename T, bool C = Const_Only,
            std::enable_if_t<!C && !std::is_const<T>::value, int> = 0>
  D& operator()(const std::string& key, T*& target, Flags flags)
  {
    return point(key, target, flags);
  }

private:
  D& self() { return static_cast<D&>(*this); }

  template <typename T>
  D& point(const std::string& key, T*& target, Flags flags)
  {
    using Getters = Stored_Getters<std::remove_const_t<T>>;
    auto& obj = self().obj_;
    if constexpr (std::is_const<T>::value) {
      const Object& source = obj;
      target = throws(flags) ? &Getters::or_throw(source, key) : Getters::ptr(source, key);
    } else {
      target = throws(flags) ? &Getters::or_throw(obj, key) : Getters::ptr(obj, key);
    }
    return self();
  }
};

// The two-argument step: the extractor's own flags.
template <typename D>
class Flaggable_T {
public:
  template <typename T>
  D& operator()(const std::string& key, T& target)
  {
    D& self = static_cast<D&>(*this);
    return self(key, target, self.flags_);
  }
};

class Const_Object_Extractor : public Object_Value_Extractor<Const_Object_Extractor, false>,
                               public Object_Pointer_Extractor<Const_Object_Extractor, true>,
                               public Flaggable_T<Const_Object_Extractor> {
public:
  using Object_Value_Extractor::operator();
  using Object_Pointer_Extractor::operator();
  using Flaggable_T::operator();

  Const_Object_Extractor(const Object& obj, Flags flags) : obj_(obj), flags_(flags) {}

  const Object& obj_;
  Flags flags_;
};

class Object_Extractor : public Object_Value_Extractor<Object_Extractor, false>,
                         public Object_Pointer_Extractor<Object_Extractor, false>,
                         public Flaggable_T<Object_Extractor> {
public:
  using Object_Value_Extractor::operator();
  using Object_Pointer_Extractor::operator();
  using Flaggable_T::operator();

  Object_Extractor(Object& obj, Flags flags) : obj_(obj), flags_(flags) {}

  Object& obj_;
  Flags flags_;
};

// Owns the object it reads (moved in) and moves strings, objects and arrays
// out of it. It offers no pointer steps: they would point into an object
// that dies with the extractor.
class Object_Move_Extractor : public Object_Value_Extractor<Object_Move_Extractor, true>,
                              public Flaggable_T<Object_Move_Extractor> {
public:
  using Object_Value_Extractor::operator();
  using Flaggable_T::operator();

  Object_Move_Extractor(Object&& obj, Flags flags) : obj_(std::move(obj)), flags_(flags) {}

  Object obj_;
  Flags flags_;
};

inline Const_Object_Extractor extract(const Object& obj) { return Const_Object_Extractor(obj, FG_NOTHROW); }
inline Object_Extractor extract(Object& obj) { return Object_Extractor(obj, FG_NOTHROW); }
inline Object_Move_Extractor extract(Object&& obj) { return Object_Move_Extractor(std::move(obj), FG_NOTHROW); }

inline Const_Object_Extractor extract_or_throw(const Object& obj) { return Const_Object_Extractor(obj, FG_THROW); }
inline Object_Extractor extract_or_throw(Object& obj) { return Object_Extractor(obj, FG_THROW); }
inline Object_Move_Extractor extract_or_throw(Object&& obj)
{
  return Object_Move_Extractor(std::move(obj), FG_THROW);
}

// The string, object or array stored under the key, or null. T is the
// pointed-to type (const or, on a mutable object, mutable).
template <typename T, typename O>
T* object_get_any_ptr(O& obj, const std::string& key)
{
  T* found = nullptr;
  extract(obj)(key, found);
  return found;
}

}  // namespace json_spirit

#endif
