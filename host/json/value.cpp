/*
 * Implements Value as a tagged holder. type_ says which member is live: bool and the numbers share
 * one union, while strings, secure strings and the heap-held object or array each have their own
 * member. Copying and moving go through reset, copy_from and move_from, and the assignments build
 * a temporary first. The typed getters throw Value_Error through wrong_kind, and the integer
 * getters use is_uint64_ to pick i_ or u_ and check the range. The free object_get functions build
 * on find. The non-throwing forms turn Value_Error into false through try_get, and the throwing
 * forms go through require and prefix the key through with_key.
 */
#include "host/json/value.h"

#include <cmath>
#include <limits>

#include "host/util/secure_memset.h"

namespace json_spirit {

const char* value_type_name(Value_type t)
{
  switch (t) {
    case obj_type: return "object";
    case array_type: return "array";
    case str_type: return "string";
    case secure_str_type: return "secure string";
    case bool_type: return "boolean";
    case int_type: return "integer";
    case real_type: return "real";
    case null_type: return "null";
  }
  return "unknown";
}

// A default-built value of null_type, shared read-only by every user.
const Value Value::null;

// Every constructor but the double one zeroes the union through i_. copy_from and move_from copy
// u_ for every kind, so they copy all of the union's bytes that u_ spans.
Value::Value() noexcept : type_(null_type), is_uint64_(false), i_(0) {}
Value::Value(const std::string& s) : type_(str_type), is_uint64_(false), i_(0), str_(s) {}
Value::Value(std::string&& s) noexcept : type_(str_type), is_uint64_(false), i_(0), str_(std::move(s)) {}
Value::Value(const char* s) : type_(str_type), is_uint64_(false), i_(0), str_(s != nullptr ? s : "") {}
Value::Value(const secure_string& s) : type_(secure_str_type), is_uint64_(false), i_(0), secure_(s) {}
Value::Value(secure_string&& s) noexcept
  : type_(secure_str_type), is_uint64_(false), i_(0), secure_(std::move(s)) {}
// i_ is zeroed first, so the union bytes that b_ does not cover stay zero for the u_ copies.
Value::Value(bool b) noexcept : type_(bool_type), is_uint64_(false), i_(0) { b_ = b; }
Value::Value(int i) noexcept : type_(int_type), is_uint64_(false), i_(i) {}
// An unsigned int always fits int64, so it is stored signed: 4294967295 is kept as i_ with
// is_uint64_ false.
Value::Value(unsigned int u) noexcept : type_(int_type), is_uint64_(false), i_(u) {}
Value::Value(long i) noexcept : type_(int_type), is_uint64_(false), i_(i) {}
// Always flagged unsigned, even for small numbers. get_int64 still accepts it up to the int64
// maximum, so 5ul reads back as 5 from either getter.
Value::Value(unsigned long u) noexcept : type_(int_type), is_uint64_(true), u_(u) {}
Value::Value(long long i) noexcept : type_(int_type), is_uint64_(false), i_(i) {}
Value::Value(unsigned long long u) noexcept : type_(int_type), is_uint64_(true), u_(u) {}
Value::Value(double d) noexcept : type_(real_type), is_uint64_(false), d_(d) {}
// For obj_type and array_type the pointer is non-null. The getters and operator== dereference it
// without a check.
Value::Value(const Object& o) : type_(obj_type), is_uint64_(false), i_(0), obj_(new Object(o)) {}
Value::Value(Object&& o) : type_(obj_type), is_uint64_(false), i_(0), obj_(new Object(std::move(o))) {}
Value::Value(const Array& a) : type_(array_type), is_uint64_(false), i_(0), arr_(new Array(a)) {}
Value::Value(Array&& a) : type_(array_type), is_uint64_(false), i_(0), arr_(new Array(std::move(a))) {}

// Starting as null matters because copy_from fills the members and frees none.
Value::Value(const Value& other) : type_(null_type), is_uint64_(false), i_(0) { copy_from(other); }
Value::Value(Value&& other) noexcept : type_(null_type), is_uint64_(false), i_(0) { move_from(other); }

Value& Value::operator=(const Value& other)
{
  if (this != &other) {
    // For a = a.get_array()[0], calling reset first would destroy the element before it is read.
    // The copy is taken while the element still exists.
    Value copy(other);  // other may live inside *this
    reset();
    move_from(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
  if (this != &other) {
    // The move empties other and leaves taken holding the contents. If other sits inside *this,
    // reset then only drops the emptied slot.
    Value taken;
    taken.move_from(other);  // other may live inside *this
    reset();
    move_from(taken);
  }
  return *this;
}

Value::~Value() { reset(); }

// Always leaves the value null with the union zeroed and every member emptied. The destructor,
// both assignments and move_from, on its source, all rely on this.
void Value::reset() noexcept
{
  if (type_ == secure_str_type && !secure_.empty()) {
    // Short texts live inside the string object, where the allocator's wipe
    // never reaches: clear the whole capacity here.
    secure_memset(&secure_[0], 0, secure_.capacity());
  }
  // clear and shrink_to_fit ask the string to give up its buffer now, not when the Value is
  // destroyed.
  secure_.clear();
  secure_.shrink_to_fit();
  str_.clear();
  obj_.reset();
  arr_.reset();
  type_ = null_type;
  is_uint64_ = false;
  i_ = 0;
}

void Value::copy_from(const Value& other)
{
  // The caller must pass a null *this, which only the copy constructor does. Copying u_ carries
  // any integer or bool bits.
  type_ = other.type_;
  is_uint64_ = other.is_uint64_;
  u_ = other.u_;
  switch (other.type_) {
    case str_type: str_ = other.str_; break;
    case secure_str_type: secure_ = other.secure_; break;
    // A deep copy, recursing once per nesting level. It may throw bad_alloc, leaving *this of the
    // new kind with an empty string member.
    case obj_type: obj_.reset(new Object(*other.obj_)); break;
    case array_type: arr_.reset(new Array(*other.arr_)); break;
    default: break;
  }
}

// Requires *this to be null. Afterwards other is null whatever its kind was.
void Value::move_from(Value& other) noexcept
{
  type_ = other.type_;
  is_uint64_ = other.is_uint64_;
  u_ = other.u_;
  switch (other.type_) {
    case str_type: str_ = std::move(other.str_); break;
    // The swap hands other this value's empty secure buffer, and other.reset below then releases
    // it.
    case secure_str_type: secure_.swap(other.secure_); break;
    case obj_type: obj_ = std::move(other.obj_); break;
    case array_type: arr_ = std::move(other.arr_); break;
    default: break;
  }
  other.reset();
}

// A message such as "value is string, not integer".
void Value::wrong_kind(Value_type wanted) const
{
  throw Value_Error(std::string("value is ") + value_type_name(type_) + ", not " +
                    value_type_name(wanted));
}

const Object& Value::get_obj() const
{
  if (type_ != obj_type)
    wrong_kind(obj_type);
  return *obj_;
}

Object& Value::get_obj()
{
  if (type_ != obj_type)
    wrong_kind(obj_type);
  return *obj_;
}

const Array& Value::get_array() const
{
  if (type_ != array_type)
    wrong_kind(array_type);
  return *arr_;
}

Array& Value::get_array()
{
  if (type_ != array_type)
    wrong_kind(array_type);
  return *arr_;
}

const std::string& Value::get_str() const
{
  if (type_ != str_type)
    wrong_kind(str_type);
  return str_;
}

std::string& Value::get_str()
{
  if (type_ != str_type)
    wrong_kind(str_type);
  return str_;
}

const secure_string& Value::get_secure_str() const
{
  if (type_ != secure_str_type)
    wrong_kind(secure_str_type);
  return secure_;
}

secure_string& Value::get_secure_str()
{
  if (type_ != secure_str_type)
    wrong_kind(secure_str_type);
  return secure_;
}

bool Value::get_bool() const
{
  if (type_ != bool_type)
    wrong_kind(bool_type);
  return b_;
}

std::int64_t Value::get_int64() const
{
  if (type_ != int_type)
    wrong_kind(int_type);
  // An unsigned value below 2^63 has the same bits as the signed number, so i_ is read. 2^63 and
  // above throws.
  if (is_uint64_ && u_ > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw Value_Error("integer " + std::to_string(u_) + " does not fit a signed 64-bit number");
  return i_;
}

std::uint64_t Value::get_uint64() const
{
  if (type_ != int_type)
    wrong_kind(int_type);
  // A signed -1 would read as 18446744073709551615 through u_, so negatives throw instead.
  if (!is_uint64_ && i_ < 0)
    throw Value_Error("integer " + std::to_string(i_) + " is negative");
  return u_;
}

int Value::get_int() const
{
  std::int64_t v = get_int64();
  // Narrowing from int64 is checked, so 3000000000 throws rather than wrapping.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw Value_Error("integer " + std::to_string(v) + " does not fit an int");
  return static_cast<int>(v);
}

unsigned int Value::get_uint() const
{
  std::uint64_t v = get_uint64();
  if (v > std::numeric_limits<unsigned int>::max())
    throw Value_Error("integer " + std::to_string(v) + " does not fit an unsigned int");
  return static_cast<unsigned int>(v);
}

double Value::get_real() const
{
  if (type_ == real_type)
    return d_;
  // Integers widen to double, and values above 2^53 may round.
  if (type_ == int_type)
    return is_uint64_ ? static_cast<double>(u_) : static_cast<double>(i_);
  // The message names real as the wanted kind, even though integers are also accepted.
  wrong_kind(real_type);
}

bool Value::operator==(const Value& other) const
{
  // Kinds must match. The integer 1 and the real 1.0 are unequal, and so are a string and a secure
  // string with the same text.
  if (type_ != other.type_)
    return false;
  switch (type_) {
    // std::map equality compares keys in sorted order and recurses into each value.
    case obj_type: return *obj_ == *other.obj_;
    case array_type: return *arr_ == *other.arr_;
    case str_type: return str_ == other.str_;
    case secure_str_type: return secure_ == other.secure_;
    case bool_type: return b_ == other.b_;
    case int_type:
      // Mixed flags: Value(5) == Value(5ull) is true. Value(-1) against 18446744073709551615ull
      // shares the bits, but the signed side is negative, so the result is false.
      if (is_uint64_ == other.is_uint64_)
        return u_ == other.u_;
      // Same number given once as signed, once as unsigned.
      return (is_uint64_ ? other.i_ >= 0 : i_ >= 0) && u_ == other.u_;
    // NaN is unequal to itself here.
    case real_type: return d_ == other.d_;
    case null_type: return true;
  }
  return false;
}

namespace {

const Value* find(const Object& obj, const std::string& key)
{
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &it->second;
}

Value* find(Object& obj, const std::string& key)
{
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &it->second;
}

// Only Value_Error becomes false, and other exceptions such as bad_alloc propagate. Each getter
// passed in throws before it assigns, which is what keeps out untouched on failure.
template <typename Getter>
bool try_get(const Object& obj, const std::string& key, Getter get)
{
  const Value* v = find(obj, key);
  if (v == nullptr)
    return false;
  try {
    get(*v);
    return true;
  } catch (const Value_Error&) {
    return false;
  }
}

template <typename T>
bool get_integer(const Object& obj, const std::string& key, T& out)
{
  return try_get(obj, key, [&](const Value& v) {
    // A signed target reads int64 and bounds it by T: for int, 3000000000 gives false. An unsigned
    // target reads uint64, so for unsigned int a stored -1 fails inside get_uint64.
    if (std::numeric_limits<T>::is_signed) {
      std::int64_t n = v.get_int64();
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          n > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        throw Value_Error("out of range");
      out = static_cast<T>(n);
    } else {
      std::uint64_t n = v.get_uint64();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        throw Value_Error("out of range");
      out = static_cast<T>(n);
    }
  });
}

// The throwing counterpart of find, used by every _or_throw reader.
const Value& require(const Object& obj, const std::string& key)
{
  const Value* v = find(obj, key);
  if (v == nullptr)
    throw Value_Error("key \"" + key + "\" not found");
  return *v;
}

Value& require(Object& obj, const std::string& key)
{
  Value* v = find(obj, key);
  if (v == nullptr)
    throw Value_Error("key \"" + key + "\" not found");
  return *v;
}

// Names the key in the exception text, which records put in their log line.
template <typename F>
auto with_key(const std::string& key, F f) -> decltype(f())
{
  // A failure such as "value is string, not integer" is rethrown as: key "port": value is string,
  // not integer.
  try {
    return f();
  } catch (const Value_Error& e) {
    throw Value_Error("key \"" + key + "\": " + e.what());
  }
}

}  // namespace

bool object_get(const Object& obj, const std::string& key, std::string& out)
{
  return try_get(obj, key, [&](const Value& v) { out = v.get_str(); });
}

bool object_get(const Object& obj, const std::string& key, secure_string& out)
{
  // Accepts a plain string as well, copying its bytes into secure storage. Any other kind makes
  // get_secure_str throw, which gives false.
  return try_get(obj, key, [&](const Value& v) {
    if (v.type() == str_type)
      out.assign(v.get_str().data(), v.get_str().size());
    else
      out = v.get_secure_str();
  });
}

bool object_get(const Object& obj, const std::string& key, Object& out)
{
  return try_get(obj, key, [&](const Value& v) { out = v.get_obj(); });
}

bool object_get(const Object& obj, const std::string& key, Array& out)
{
  return try_get(obj, key, [&](const Value& v) { out = v.get_array(); });
}

bool object_get(const Object& obj, const std::string& key, bool& out)
{
  return try_get(obj, key, [&](const Value& v) { out = v.get_bool(); });
}

bool object_get(const Object& obj, const std::string& key, int& out) { return get_integer(obj, key, out); }
bool object_get(const Object& obj, const std::string& key, unsigned int& out) { return get_integer(obj, key, out); }
bool object_get(const Object& obj, const std::string& key, long& out) { return get_integer(obj, key, out); }
bool object_get(const Object& obj, const std::string& key, unsigned long& out) { return get_integer(obj, key, out); }
bool object_get(const Object& obj, const std::string& key, long long& out) { return get_integer(obj, key, out); }
bool object_get(const Object& obj, const std::string& key, unsigned long long& out)
{
  return get_integer(obj, key, out);
}

bool object_get(const Object& obj, const std::string& key, double& out)
{
  return try_get(obj, key, [&](const Value& v) { out = v.get_real(); });
}

// Copies a value of any kind, so only an absent key gives false.
bool object_get(const Object& obj, const std::string& key, Value& out)
{
  const Value* v = find(obj, key);
  if (v == nullptr)
    return false;
  out = *v;
  return true;
}

const std::string* object_get_str(const Object& obj, const std::string& key)
{
  const Value* v = find(obj, key);
  // The kind is tested first, so get_str cannot throw here. The pointer aims into the map entry
  // and lives as long as that entry.
  return v != nullptr && v->type() == str_type ? &v->get_str() : nullptr;
}

std::string* object_get_str(Object& obj, const std::string& key)
{
  Value* v = find(obj, key);
  return v != nullptr && v->type() == str_type ? &v->get_str() : nullptr;
}

const Object* object_get_object(const Object& obj, const std::string& key)
{
  const Value* v = find(obj, key);
  return v != nullptr && v->type() == obj_type ? &v->get_obj() : nullptr;
}

Object* object_get_object(Object& obj, const std::string& key)
{
  Value* v = find(obj, key);
  return v != nullptr && v->type() == obj_type ? &v->get_obj() : nullptr;
}

const Array* object_get_array(const Object& obj, const std::string& key)
{
  const Value* v = find(obj, key);
  return v != nullptr && v->type() == array_type ? &v->get_array() : nullptr;
}

Array* object_get_array(Object& obj, const std::string& key)
{
  Value* v = find(obj, key);
  return v != nullptr && v->type() == array_type ? &v->get_array() : nullptr;
}

// Any kind, and null only when the key is absent.
const Value* object_get_value(const Object& obj, const std::string& key) { return find(obj, key); }

const std::string& object_get_str_or_throw(const Object& obj, const std::string& key)
{
  // The explicit reference return type keeps the lambda, and so with_key's decltype(f()), from
  // returning a copy of the string.
  return with_key(key, [&]() -> const std::string& { return require(obj, key).get_str(); });
}

std::string& object_get_str_or_throw(Object& obj, const std::string& key)
{
  return with_key(key, [&]() -> std::string& { return require(obj, key).get_str(); });
}

secure_string object_get_secure_str_or_throw(const Object& obj, const std::string& key)
{
  // The result is a new secure_string in both branches, so the caller owns a copy whether the
  // stored value was plain or secure.
  return with_key(key, [&] {
    const Value& v = require(obj, key);
    if (v.type() == str_type)
      return secure_string(v.get_str().data(), v.get_str().size());
    return v.get_secure_str();
  });
}

bool object_get_bool_or_throw(const Object& obj, const std::string& key)
{
  return with_key(key, [&] { return require(obj, key).get_bool(); });
}

std::int64_t object_get_int64_or_throw(const Object& obj, const std::string& key)
{
  return with_key(key, [&] { return require(obj, key).get_int64(); });
}

std::uint64_t object_get_uint64_or_throw(const Object& obj, const std::string& key)
{
  return with_key(key, [&] { return require(obj, key).get_uint64(); });
}

double object_get_real_or_throw(const Object& obj, const std::string& key)
{
  return with_key(key, [&] { return require(obj, key).get_real(); });
}

const Object& object_get_object_or_throw(const Object& obj, const std::string& key)
{
  return with_key(key, [&]() -> const Object& { return require(obj, key).get_obj(); });
}

Object& object_get_object_or_throw(Object& obj, const std::string& key)
{
  return with_key(key, [&]() -> Object& { return require(obj, key).get_obj(); });
}

const Array& object_get_array_or_throw(const Object& obj, const std::string& key)
{
  return with_key(key, [&]() -> const Array& { return require(obj, key).get_array(); });
}

Array& object_get_array_or_throw(Object& obj, const std::string& key)
{
  return with_key(key, [&]() -> Array& { return require(obj, key).get_array(); });
}

}  // namespace json_spirit
