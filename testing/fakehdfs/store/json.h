#ifndef TESTING_FAKEHDFS_STORE_JSON_H
#define TESTING_FAKEHDFS_STORE_JSON_H

// A small JSON value for the fake cluster's own files (control, counters,
// attributes, snapshot index). Objects keep their keys in insertion order so
// that files rewritten by the peers stay readable by people.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fakehdfs {

class Json {
public:
  enum class Kind { Null, Bool, Int, Double, String, Array, Object };
  using Members = std::vector<std::pair<std::string, Json>>;
  using Elements = std::vector<Json>;

  Json() = default;
  Json(bool b) : kind_(Kind::Bool), bool_(b) {}
  Json(int i) : kind_(Kind::Int), int_(i) {}
  Json(int64_t i) : kind_(Kind::Int), int_(i) {}
  Json(double d) : kind_(Kind::Double), double_(d) {}
  Json(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
  Json(const char* s) : kind_(Kind::String), string_(s) {}

  static Json object() { Json j; j.kind_ = Kind::Object; return j; }
  static Json array() { Json j; j.kind_ = Kind::Array; return j; }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_object() const { return kind_ == Kind::Object; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_number() const { return kind_ == Kind::Int || kind_ == Kind::Double; }

  // Lenient readers: a value of another kind gives the default.
  int64_t as_int(int64_t def = 0) const;
  bool as_bool(bool def = false) const;
  std::string as_string(const std::string& def = std::string()) const;

  // Object access; a missing key reads as null.
  bool has(const std::string& key) const;
  const Json& operator[](const std::string& key) const;
  Json& set(const std::string& key, Json value);  // turns null into an object
  void erase(const std::string& key);
  const Members& members() const { return members_; }

  // Array access.
  const Elements& elements() const { return elements_; }
  Elements& elements() { return elements_; }
  void push_back(Json value);  // turns null into an array

  std::string dump() const;
  // False (and `error` set) for text that is not one JSON value.
  static bool parse(const std::string& text, Json& out, std::string* error = nullptr);

private:
  void dump_to(std::string& out) const;

  Kind kind_ = Kind::Null;
  bool bool_ = false;
  int64_t int_ = 0;
  double double_ = 0;
  std::string string_;
  Elements elements_;
  Members members_;
};

// Appends `s` to `out` as a quoted JSON string.
void append_json_string(std::string& out, const std::string& s);

}  // namespace fakehdfs

#endif
