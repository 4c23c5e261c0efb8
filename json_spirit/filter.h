#ifndef JSON_SPIRIT_FILTER_H
#define JSON_SPIRIT_FILTER_H

// Lazy views of the elements of one kind in a JSON array:
//
//   for (const Object& o : arr | get_obj) ...      objects only
//   push_back(names, std::move(arr) | get_str, n)  strings, moved out
//
// The view holds iterators into the array, no copy; elements of other kinds
// are skipped while iterating.

#include <iterator>
#include <string>
#include <utility>

#include <boost/range/adaptor/filtered.hpp>
#include <boost/range/adaptor/transformed.hpp>
#include <boost/range/iterator_range.hpp>

#include "host/json/value.h"

namespace json_spirit {

struct Type_Checker {
  Value_type type;
  bool operator()(const Value& v) const { return v.type() == type; }
};

struct Get_Object_Helper {
  const Object& operator()(const Value& v) const { return v.get_obj(); }
  Object& operator()(Value& v) const { return v.get_obj(); }
  Object&& operator()(Value&& v) const { return std::move(v.get_obj()); }
};

struct Get_String_type_Helper {
  const std::string& operator()(const Value& v) const { return v.get_str(); }
  std::string& operator()(Value& v) const { return v.get_str(); }
  std::string&& operator()(Value&& v) const { return std::move(v.get_str()); }
};

template <typename Pred, typename Conv>
struct Pred_Conv_Pair {
  Pred pred;
  Conv conv;
};

inline const Pred_Conv_Pair<Type_Checker, Get_Object_Helper> get_obj{Type_Checker{obj_type}, Get_Object_Helper{}};
inline const Pred_Conv_Pair<Type_Checker, Get_String_type_Helper> get_str{Type_Checker{str_type},
                                                                          Get_String_type_Helper{}};

template <typename Range, typename Pred, typename Conv>
auto filter_and_convert(Range&& range, const Pred_Conv_Pair<Pred, Conv>& pc)
{
  return std::forward<Range>(range) | boost::adaptors::filtered(pc.pred) | boost::adaptors::transformed(pc.conv);
}

template <typename Pred, typename Conv>
auto operator|(const Array& arr, const Pred_Conv_Pair<Pred, Conv>& pc)
{
  return filter_and_convert(arr, pc);
}

template <typename Pred, typename Conv>
auto operator|(Array& arr, const Pred_Conv_Pair<Pred, Conv>& pc)
{
  return filter_and_convert(arr, pc);
}

// An array given as an rvalue: its elements are handed out as rvalues, so
// the consumer may move them out. The array itself must outlive the view.
template <typename Pred, typename Conv>
auto operator|(Array&& arr, const Pred_Conv_Pair<Pred, Conv>& pc)
{
  return filter_and_convert(
    boost::make_iterator_range(std::make_move_iterator(arr.begin()), std::make_move_iterator(arr.end())), pc);
}

}  // namespace json_spirit

#endif
