#ifndef LUMO_JOIN_H
#define LUMO_JOIN_H

// Joining where each element decides whether it wrote anything: a separator
// goes before an element exactly when the previous element was written. An
// element that writes nothing is followed by no separator; a last element
// that writes nothing leaves the separator written before it.

#include <iterator>
#include <ostream>

namespace std {

// writer(stream, element) -> bool: whether it wrote anything.
template <typename Iter, typename Ch, typename Tr, typename Writer>
basic_ostream<Ch, Tr>& join_if2(Iter first, Iter last, basic_ostream<Ch, Tr>& os, Ch sep,
                                Writer writer)
{
  bool wrote = false;
  for (; first != last; ++first) {
    if (wrote)
      os << sep;
    wrote = writer(os, *first);
  }
  return os;
}

template <typename Container, typename Ch, typename Tr, typename Writer>
basic_ostream<Ch, Tr>& join_if2(const Container& c, basic_ostream<Ch, Tr>& os, Ch sep,
                                Writer writer)
{
  return join_if2(std::begin(c), std::end(c), os, sep, writer);
}

}  // namespace std

#endif
