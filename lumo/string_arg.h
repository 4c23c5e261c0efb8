#ifndef LUMO_STRING_ARG_H
#define LUMO_STRING_ARG_H

// A non-owning view of a NUL-terminated string, so path builders take C
// strings, std::strings and formatted buffers alike without copying. The
// source must outlive the view.

#include <cstddef>
#include <string>

#include "lumo/snprintf.h"

template <typename C>
class Basic_String_Arg {
public:
  Basic_String_Arg(const C* s) noexcept : data_(s) {}
  template <typename Tr, typename A>
  Basic_String_Arg(const std::basic_string<C, Tr, A>& s) noexcept : data_(s.c_str())
  {
  }
  template <std::size_t N>
  Basic_String_Arg(const snprintf_t<N, C>& s) noexcept : data_(s.c_str())
  {
  }

  const C* c_str() const noexcept { return data_; }
  const C* data() const noexcept { return data_; }

private:
  const C* data_;
};

using String_Arg = Basic_String_Arg<char>;

#endif
