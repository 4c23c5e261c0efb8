#ifndef LUMO_PUSH_BACK_H
#define LUMO_PUSH_BACK_H

// Appending whole ranges to sequences with one reservation where the count
// is known up front, and appending a default element to fill in place.
//
// The ranges are anything boost::begin/boost::end accept: containers,
// iterator pairs, the JSON array filters (array | get_obj, array | get_str)
// and boost range adaptors (filtered, transformed). A converting range
// applies its conversion while the append walks it.

#include <cstddef>
#include <type_traits>
#include <utility>

#include <boost/iterator/iterator_categories.hpp>
#include <boost/range/begin.hpp>
#include <boost/range/end.hpp>
#include <boost/range/iterator.hpp>

namespace lumo_detail {

template <typename C, typename = void>
struct has_reserve : std::false_type {};
template <typename C>
struct has_reserve<C, std::void_t<decltype(std::declval<C&>().reserve(std::size_t()))>>
  : std::true_type {};

template <typename C>
void reserve_more(C& c, std::size_t more)
{
  if constexpr (has_reserve<C>::value) {
    if (more != 0)
      c.reserve(c.size() + more);
  }
}

// Whether a range's size is known without walking it. This goes by the
// iterators' traversal, not their std category: an iterator that converts
// each element returns it by value, which std::iterator_traits reports as a
// mere input iterator even over a vector, while its traversal stays
// random access. Filtering iterators are never random access.
template <typename R>
using range_iter_t = typename boost::range_iterator<std::remove_reference_t<R>>::type;

template <typename R>
constexpr bool has_known_size_v = std::is_convertible<
  typename boost::iterators::iterator_traversal<range_iter_t<R>>::type,
  boost::iterators::random_access_traversal_tag>::value;

template <typename C, typename R>
void append_range(C& c, R& r)
{
  c.insert(c.end(), boost::begin(r), boost::end(r));
}

}  // namespace lumo_detail

template <typename Container>
struct push_back_hint_reserve_helper {
  // Room for the current size plus `hint`; a hint of 0 reserves nothing.
  static void reserve(Container& c, std::size_t hint) { lumo_detail::reserve_more(c, hint); }
};

template <typename Container, typename Range>
struct push_back_reserve_helper {
  // Room for the current size plus the range's size when that size is known
  // without a walk; nothing for filtering ranges.
  static void reserve(Container& c, const Range& r)
  {
    if constexpr (lumo_detail::has_known_size_v<const Range>) {
      auto const n = boost::end(r) - boost::begin(r);
      lumo_detail::reserve_more(c, static_cast<std::size_t>(n));
    } else {
      (void)c;
      (void)r;
    }
  }
};

// Appends every element of `range` in order after reserving for `hint` more
// elements. Callers pass the size of the source before any filtering, an
// upper bound that rules out a second reallocation during the append.
template <typename Container, typename Range>
Container& push_back(Container& c, Range&& range, std::size_t hint)
{
  push_back_hint_reserve_helper<Container>::reserve(c, hint);
  lumo_detail::append_range(c, range);
  return c;
}

// Appends every element of `range` in order, reserving first when the
// range's size is known without walking it.
template <typename Container, typename Range>
Container& push_back(Container& c, Range&& range)
{
  push_back_reserve_helper<Container, std::remove_cv_t<std::remove_reference_t<Range>>>::reserve(c, range);
  lumo_detail::append_range(c, range);
  return c;
}

// Appends a default-constructed element and hands it back for filling.
template <typename Container>
typename Container::reference emplace_back(Container& c)
{
  c.emplace_back();
  return c.back();
}

#endif
