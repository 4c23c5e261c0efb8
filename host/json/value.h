#ifndef HOST_JSON_VALUE_H
#define HOST_JSON_VALUE_H

// The JSON value every request, reply, record and configuration document is
// held in. Objects are ordered maps with one value per key; besides the
// usual kinds there is a secure-string kind for passwords, whose storage is
// wiped when the value lets go of it.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumo/secure_allocator.h"

namespace json_spirit {

// The numbers are relied on by filters and by records that test a kind.
enum Value_type {
  obj_type = 0,
  array_type = 1,
  str_type = 2,
  secure_str_type = 3,
  bool_type = 4,
  int_type = 5,
  real_type = 6,
  null_type = 7
};

const char* value_type_name(Value_type t);

class Value;
typedef std::map<std::string, Value> Object;
typedef std::vector<Value> Array;

// Thrown by the throwing getters: wrong kind, absent key, number out of range.
class Value_Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Value {
public:
  Value() noexcept;
  Value(const std::string& s);
  Value(std::string&& s) noexcept;
  Value(const char* s);
  Value(const secure_string& s);
  Value(secure_string&& s) noexcept;
  Value(bool b) noexcept;
  Value(int i) noexcept;
  Value(unsigned int u) noexcept;
  Value(long i) noexcept;
  Value(unsigned long u) noexcept;
  Value(long long i) noexcept;
  Value(unsigned long long u) noexcept;
  Value(double d) noexcept;
  Value(const Object& o);
  Value(Object&& o);
  Value(const Array& a);
  Value(Array&& a);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  // The JSON null value, for arguments that take "no value" by reference.
  static const Value null;

  Value_type type() const noexcept { return type_; }
  bool is_null() const noexcept { return type_ == null_type; }
  // An integer that was given (or parsed) as an unsigned 64-bit number.
  bool is_uint64() const noexcept { return type_ == int_type && is_uint64_; }

  const Object& get_obj() const;
  Object& get_obj();
  const Array& get_array() const;
  Array& get_array();
  const std::string& get_str() const;
  std::string& get_str();
  const secure_string& get_secure_str() const;
  secure_string& get_secure_str();
  bool get_bool() const;
  int get_int() const;
  unsigned int get_uint() const;
  std::int64_t get_int64() const;
  std::uint64_t get_uint64() const;
  // A real, or an integer seen as a real.
  double get_real() const;

  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

private:
  void reset() noexcept;
  void copy_from(const Value& other);
  void move_from(Value& other) noexcept;
  [[noreturn]] void wrong_kind(Value_type wanted) const;

  Value_type type_;
  bool is_uint64_;
  union {
    bool b_;
    std::int64_t i_;
    std::uint64_t u_;
    double d_;
  };
  std::string str_;
  secure_string secure_;
  std::unique_ptr<Object> obj_;
  std::unique_ptr<Array> arr_;
};

// Non-throwing reads: true with the target set when the key is present and
// readable as that kind (integers also in range); false, target untouched,
// otherwise.
bool object_get(const Object& obj, const std::string& key, std::string& out);
bool object_get(const Object& obj, const std::string& key, secure_string& out);
bool object_get(const Object& obj, const std::string& key, Object& out);
bool object_get(const Object& obj, const std::string& key, Array& out);
bool object_get(const Object& obj, const std::string& key, bool& out);
bool object_get(const Object& obj, const std::string& key, int& out);
bool object_get(const Object& obj, const std::string& key, unsigned int& out);
bool object_get(const Object& obj, const std::string& key, long& out);
bool object_get(const Object& obj, const std::string& key, unsigned long& out);
bool object_get(const Object& obj, const std::string& key, long long& out);
bool object_get(const Object& obj, const std::string& key, unsigned long long& out);
bool object_get(const Object& obj, const std::string& key, double& out);
bool object_get(const Object& obj, const std::string& key, Value& out);

// Address of the stored value of that kind, or null when absent or of
// another kind.
const std::string* object_get_str(const Object& obj, const std::string& key);
std::string* object_get_str(Object& obj, const std::string& key);
const Object* object_get_object(const Object& obj, const std::string& key);
Object* object_get_object(Object& obj, const std::string& key);
const Array* object_get_array(const Object& obj, const std::string& key);
Array* object_get_array(Object& obj, const std::string& key);
const Value* object_get_value(const Object& obj, const std::string& key);

// Throwing reads: Value_Error when the key is absent or not readable as
// the kind.
const std::string& object_get_str_or_throw(const Object& obj, const std::string& key);
std::string& object_get_str_or_throw(Object& obj, const std::string& key);
// A copy of a string or secure-string value (passwords arrive as either).
secure_string object_get_secure_str_or_throw(const Object& obj, const std::string& key);
bool object_get_bool_or_throw(const Object& obj, const std::string& key);
std::int64_t object_get_int64_or_throw(const Object& obj, const std::string& key);
std::uint64_t object_get_uint64_or_throw(const Object& obj, const std::string& key);
double object_get_real_or_throw(const Object& obj, const std::string& key);
const Object& object_get_object_or_throw(const Object& obj, const std::string& key);
Object& object_get_object_or_throw(Object& obj, const std::string& key);
const Array& object_get_array_or_throw(const Object& obj, const std::string& key);
Array& object_get_array_or_throw(Object& obj, const std::string& key);

}  // namespace json_spirit

#endif
