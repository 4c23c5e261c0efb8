#ifndef HOST_JSON_YAJL_GEN_H
#define HOST_JSON_YAJL_GEN_H

// Streaming JSON writing on a yajl generator:
//
//   YAJL_Gen gen(g, false);
//   YAJL_Map_Guard map(gen);
//   gen << YAJL_Gen::Str("channels", 8) << channels;
//
// The first failing call is kept (status); later calls are skipped, so a
// writer checks once at the end.

#include <yajl/yajl_gen.h>

#include <cstddef>
#include <string>

class YAJL_Gen {
public:
  // A text of known length: keys and values written without strlen.
  struct Str {
    Str(const char* s, std::size_t n) : text(s), len(n) {}
    explicit Str(const std::string& s) : text(s.data()), len(s.size()) {}
    const char* text;
    std::size_t len;
  };

  // Writes into the caller's generator; frees it at the end when `owns`.
  YAJL_Gen(yajl_gen_t* gen, bool owns);
  // A generator of its own, pretty-printed on request; str() gives the text.
  explicit YAJL_Gen(bool pretty = false);
  ~YAJL_Gen();

  YAJL_Gen(const YAJL_Gen&) = delete;
  YAJL_Gen& operator=(const YAJL_Gen&) = delete;

  yajl_gen_t* get() const { return gen_; }
  bool ok() const { return status_ == yajl_gen_status_ok; }
  yajl_gen_status status() const { return status_; }

  // The text written so far.
  std::string str() const;
  // Zeroes the text written so far and starts over (for texts with secrets).
  void wipe();

  YAJL_Gen& operator<<(const Str& s);
  YAJL_Gen& operator<<(const std::string& s) { return *this << Str(s); }
  YAJL_Gen& operator<<(const char* s);
  YAJL_Gen& operator<<(bool b);
  YAJL_Gen& operator<<(int n) { return *this << static_cast<long long>(n); }
  YAJL_Gen& operator<<(unsigned int n) { return *this << static_cast<long long>(n); }
  YAJL_Gen& operator<<(long n) { return *this << static_cast<long long>(n); }
  YAJL_Gen& operator<<(unsigned long n) { return *this << static_cast<unsigned long long>(n); }
  YAJL_Gen& operator<<(long long n);
  YAJL_Gen& operator<<(unsigned long long n);
  // A real keeps a fraction or exponent so that it reads back as a real;
  // NaN and infinities, which JSON cannot carry, are written as null.
  YAJL_Gen& operator<<(double d);
  YAJL_Gen& operator<<(std::nullptr_t);

  YAJL_Gen& open_map();
  YAJL_Gen& close_map();
  YAJL_Gen& open_array();
  YAJL_Gen& close_array();

private:
  YAJL_Gen& track(yajl_gen_status st);
  YAJL_Gen& number(const char* text, std::size_t len);

  yajl_gen_t* gen_;
  bool owns_;
  yajl_gen_status status_ = yajl_gen_status_ok;
};

// Opens a map (an array) for the guard's lifetime.
class YAJL_Map_Guard {
public:
  explicit YAJL_Map_Guard(YAJL_Gen& gen) : gen_(gen) { gen_.open_map(); }
  ~YAJL_Map_Guard() { gen_.close_map(); }
  YAJL_Map_Guard(const YAJL_Map_Guard&) = delete;
  YAJL_Map_Guard& operator=(const YAJL_Map_Guard&) = delete;

private:
  YAJL_Gen& gen_;
};

class YAJL_Array_Guard {
public:
  explicit YAJL_Array_Guard(YAJL_Gen& gen) : gen_(gen) { gen_.open_array(); }
  ~YAJL_Array_Guard() { gen_.close_array(); }
  YAJL_Array_Guard(const YAJL_Array_Guard&) = delete;
  YAJL_Array_Guard& operator=(const YAJL_Array_Guard&) = delete;

private:
  YAJL_Gen& gen_;
};

#endif
