#ifndef LUMO_STRING_ARG_H
#define LUMO_STRING_ARG_H

// Non-owning view of a NUL-terminated string, accepted from a C string or
// from anything that has c_str() (std::string, snprintf_t, ACE_CString, a
// path value). The source must outlive the view. A null C string reads as "".

#include <type_traits>
#include <utility>

template <typename C>
class Basic_String_Arg {
public:
  Basic_String_Arg(const C* s) : data_(s) {}  // NOLINT: implicit by design

  template <typename S,
            typename = std::enable_if_t<std::is_convertible<
                decltype(std::declval<const S&>().c_str()), const C*>::value>>
  Basic_String_Arg(const S& s) : data_(s.c_str())  // NOLINT: implicit by design
  {
  }

  // The viewed text, possibly null.
  const C* data() const { return data_; }
  // The viewed text, "" for a null pointer.
  const C* c_str() const { return data_ != nullptr ? data_ : empty_text(); }
  bool empty() const { return data_ == nullptr || *data_ == C(); }

private:
  static const C* empty_text()
  {
    static const C nul = C();
    return &nul;
  }

  const C* data_;
};

using String_Arg = Basic_String_Arg<char>;

#endif
