#ifndef LUMO_INSERT_H
#define LUMO_INSERT_H

// Inserting a whole range into a set: names already present stay as they
// are, names given twice end up once.

#include <boost/range/begin.hpp>
#include <boost/range/end.hpp>

template <typename Set, typename Range>
Set& insert(Set& s, Range&& range)
{
  s.insert(boost::begin(range), boost::end(range));
  return s;
}

#endif
