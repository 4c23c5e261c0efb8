/*
 * Tests the container helpers push_back, emplace_back, insert and map_find_hint. push_back appends
 * a range to a container and reserves first only when a size hint is given or the range has
 * random-access traversal. A filtered range, whose size is unknown, gets no reservation.
 * Counting_Allocator counts a vector's allocations to make this visible. The ranges come from
 * Boost adaptors and json_spirit filters, including an rvalue Array whose strings are moved out.
 * The map test covers find-or-insert, where the iterator returned by a miss serves as the
 * insertion hint.
 */
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/range/adaptor/filtered.hpp>
#include <boost/range/adaptor/transformed.hpp>

#include "json_spirit/filter.h"
#include "lumo/insert.h"
#include "lumo/map_find.h"
#include "lumo/push_back.h"

namespace {

// Counts the blocks a vector allocates, to see reservations and regrowth.
template <typename T>
struct Counting_Allocator : std::allocator<T> {
  using value_type = T;
  // rebind maps this allocator to another element type; otherwise the inherited std::allocator
  // rebind would name std::allocator<U>.
  template <typename U>
  struct rebind {
    using other = Counting_Allocator<U>;
  };
  Counting_Allocator() = default;
  template <typename U>
  Counting_Allocator(const Counting_Allocator<U>&) noexcept {}
  // The counter is shared by every vector of one element type, so each test resets it to 0 just
  // before the append it measures.
  static int allocations;
  // Only allocate is overridden, and deallocation is the inherited one.
  T* allocate(std::size_t n)
  {
    ++allocations;
    return std::allocator<T>::allocate(n);
  }
};
template <typename T>
int Counting_Allocator<T>::allocations = 0;

using Counted_Strings = std::vector<std::string, Counting_Allocator<std::string>>;

struct Record {
  std::string name;
};

// Seventeen values are enough that a vector filled one element at a time must reallocate more than
// once.
const std::vector<int> kNumbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

std::string as_text(int i) { return std::to_string(i); }
bool is_even(int i) { return i % 2 == 0; }

}  // namespace

TEST(PushBack, HintReservesOnceForTheWholeAppend)
{
  // transformed keeps the vector's random-access traversal, but its iterators yield values rather
  // than references.
  auto texts = kNumbers | boost::adaptors::transformed(as_text);
  struct Case {
    std::size_t hint;
    int allocations;  // 1: the reservation; more: growth during the append
  } cases[] = {{kNumbers.size(), 1}, {kNumbers.size() + 5, 1}};
  for (const auto& c : cases) {
    Counted_Strings out;
    // The reset comes after out is constructed, so only the append's allocations are counted.
    Counting_Allocator<std::string>::allocations = 0;
    push_back(out, texts, c.hint);
    EXPECT_EQ(Counting_Allocator<std::string>::allocations, c.allocations) << c.hint;
    ASSERT_EQ(out.size(), kNumbers.size());
    EXPECT_EQ(out.front(), "1");
    EXPECT_EQ(out.back(), "17");
  }

  // Hint 0 reserves nothing: the converting iterators only count as input
  // iterators, so the vector grows step by step, and every element arrives.
  Counted_Strings out;
  Counting_Allocator<std::string>::allocations = 0;
  push_back(out, texts, 0);
  EXPECT_GT(Counting_Allocator<std::string>::allocations, 1);
  EXPECT_EQ(out.size(), kNumbers.size());
}

TEST(PushBack, HintAddsToTheCurrentSize)
{
  std::vector<int> out{100, 200};
  push_back(out, std::vector<int>{1, 2, 3}, 3);
  EXPECT_EQ(out, (std::vector<int>{100, 200, 1, 2, 3}));
  // The hint is added to the current size: 2 + 3 = 5 is reserved exactly.
  EXPECT_EQ(out.capacity(), 5u);
}

TEST(PushBack, EmptyRangeLeavesTheContainerUnchanged)
{
  std::vector<int> const none;
  std::vector<int> out{7};
  push_back(out, none, 0);
  push_back(out, none);
  EXPECT_EQ(out, std::vector<int>{7});
  push_back(out, none, 10);  // may reserve, appends nothing
  EXPECT_EQ(out, std::vector<int>{7});
  // Hint 10 on a size of 1 reserves room for at least 1 + 10 = 11 elements, even though nothing is
  // appended.
  EXPECT_GE(out.capacity(), 11u);
}

TEST(PushBack, KnownSizeIsReservedWithoutAHint)
{
  // A vector seen through a per-element conversion still has random-access
  // traversal: one block for the whole append.
  Counted_Strings out;
  // Capacity 2 holding one element means appending 17 must allocate. The count shows this happens
  // once, straight to capacity 18.
  out.reserve(2);
  out.push_back("a");
  Counting_Allocator<std::string>::allocations = 0;
  push_back(out, kNumbers | boost::adaptors::transformed(as_text));
  EXPECT_EQ(Counting_Allocator<std::string>::allocations, 1);
  EXPECT_EQ(out.size(), 1 + kNumbers.size());
  EXPECT_EQ(out.capacity(), 1 + kNumbers.size());
  EXPECT_EQ(out[1], "1");
}

TEST(PushBack, FilteringRangeReservesNothingAndAppendsOnlyWhatPasses)
{
  auto evens = kNumbers | boost::adaptors::filtered(is_even);
  std::vector<int> out;
  // Calling the reserve step on its own shows that a filtered range reserves nothing, since its
  // length is unknown without walking it.
  push_back_reserve_helper<std::vector<int>, decltype(evens)>::reserve(out, evens);
  EXPECT_EQ(out.capacity(), 0u);

  push_back(out, evens);
  EXPECT_EQ(out, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16}));

  // Filtered and converted: still size unknown, still in source order.
  std::vector<std::string> texts{"x"};
  push_back(texts, evens | boost::adaptors::transformed(as_text));
  EXPECT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[1], "2");
  EXPECT_EQ(texts.back(), "16");
}

TEST(PushBack, JsonArrayFilters)
{
  using namespace json_spirit;
  Array const mixed{Value(1), Value(Object{{"a", Value(1)}}), Value("s"), Value(Object{}), Value(),
                    Value("t")};

  std::vector<std::string> names;
  // The hint is the whole array's size, an upper bound on how many strings it can yield, so the
  // reservation may exceed what is appended.
  push_back(names, mixed | get_str, mixed.size());
  EXPECT_EQ(names, (std::vector<std::string>{"s", "t"}));
  EXPECT_GE(names.capacity(), mixed.size());

  // Without a hint a filter's size is unknown: nothing reserved beforehand.
  Array objects;
  push_back_reserve_helper<Array, decltype(mixed | get_obj)>::reserve(objects, mixed | get_obj);
  EXPECT_EQ(objects.capacity(), 0u);
  // Appending to an Array turns each yielded Object into a Value element, keeping the source
  // order.
  push_back(objects, mixed | get_obj);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].get_obj().at("a").get_int(), 1);
  EXPECT_TRUE(objects[1].get_obj().empty());

  // An rvalue array hands its strings out to be moved.
  Array owned{Value(std::string(40, 'x')), Value(2), Value(std::string(40, 'y'))};
  std::vector<std::string> moved;
  push_back(moved, std::move(owned) | get_str);
  EXPECT_EQ(moved, (std::vector<std::string>{std::string(40, 'x'), std::string(40, 'y')}));
  // The moved-from element is expected to be empty, showing the strings were moved rather than
  // copied.
  EXPECT_TRUE(owned[0].get_str().empty());
}

TEST(PushBack, ConvertsIntoRecordsAndWorksOnListsWithoutReserve)
{
  std::vector<std::string> const names{"t1", "t2"};
  std::list<Record> records;
  // A list cannot reserve, yet the hinted and unhinted forms both accept it and simply append.
  push_back(records, names | boost::adaptors::transformed([](const std::string& n) {
                       return Record{n};
                     }),
            names.size());
  push_back(records, names | boost::adaptors::transformed([](const std::string& n) {
                       return Record{n + "'"};
                     }));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records.front().name, "t1");
  EXPECT_EQ(records.back().name, "t2'");
}

TEST(EmplaceBack, ReturnsTheNewElementForFilling)
{
  std::list<Record> entries;
  // emplace_back appends an element built with no arguments and returns a reference to it, so
  // callers fill it in place.
  Record& first = emplace_back(entries);
  EXPECT_EQ(&first, &entries.front());
  first.name = "a";
  emplace_back(entries).name = "b";
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.front().name, "a");
  EXPECT_EQ(entries.back().name, "b");
}

TEST(Insert, NamesEndUpOnce)
{
  std::set<std::string> names{"db1"};
  std::vector<std::string> const more{"db2", "db1", "db2", "db3"};
  // Every element of the range is offered to the set, which drops duplicates, and the same
  // container is returned for chaining.
  std::set<std::string>& same = insert(names, more);
  EXPECT_EQ(&same, &names);
  EXPECT_EQ(names, (std::set<std::string>{"db1", "db2", "db3"}));
}

TEST(MapFindHint, IteratorIsWhereTheKeyIsOrBelongs)
{
  std::map<std::string, int> const empty;
  // On an empty map the iterator is end() and nothing is found.
  auto r = map_find_hint(empty, "a");
  EXPECT_EQ(r.first, empty.end());
  EXPECT_FALSE(r.second);

  std::map<std::string, int> m{{"b", 1}, {"d", 2}};
  struct Case {
    const char* key;
    const char* at;  // key at the iterator, nullptr for end
    bool found;
  } cases[] = {{"z", nullptr, false}, {"c", "d", false}, {"a", "b", false}, {"d", "d", true},
               {"b", "b", true}};
  // For a missing key, the iterator is the first element above that key, or end(): "c" lands on
  // "d", "a" on "b" and "z" on end().
  for (const auto& c : cases) {
    auto res = map_find_hint(m, c.key);
    EXPECT_EQ(res.second, c.found) << c.key;
    if (c.at == nullptr)
      EXPECT_EQ(res.first, m.end()) << c.key;
    else
      EXPECT_EQ(res.first->first, c.at) << c.key;
  }

  // The find-or-insert pattern the callers use.
  auto res = map_find_hint(m, "c");
  ASSERT_FALSE(res.second);
  // The iterator from a miss is where the key belongs, so it is the right hint for emplace_hint.
  auto it = m.emplace_hint(res.first, "c", 3);
  EXPECT_EQ(it->second, 3);
  EXPECT_EQ(m.size(), 3u);
  auto again = map_find_hint(m, "c");
  ASSERT_TRUE(again.second);
  // On a hit the iterator points at the element itself, so its value can be changed in place.
  ++again.first->second;
  EXPECT_EQ(m.at("c"), 4);
}
