/*
 * Tests the json_spirit insertion helpers. It covers the chained insert(o)(key, value) inserter
 * across value kinds, overwriting of keys and merging of string maps, and the skip_if and
 * skip_empty tags that leave a key out. It also checks turning a Value into a fresh container, the
 * Object_Maker and Array_Maker builders, and Array's append operators.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "json_spirit/assign.h"
#include "json_spirit/json_params_helper.h"

using namespace json_spirit;

namespace {

// An unscoped enumeration with an int base, used to check that an enum is inserted as its integer
// value: CONVERTER_MAP reads back as 3.
enum Path_Converter : int { CONVERTER_NONE = 0, CONVERTER_MAP = 3 };

}  // namespace

TEST(Insert, EveryValueKind)
{
  Object o;
  std::string s = "str";
  Object sub{{"k", Value(1)}};
  short sh = -2;
  // One chain stores every kind at once. The Array_Maker fed an empty range (s.begin() twice)
  // still becomes an array value.
  insert(o)("string", s)("literal", "lit")("bool", true)("int", -1)("short", sh)("enum", CONVERTER_MAP)(
    "uint", 4000000000u)("long", LONG_MIN)("ulong", ULONG_MAX)("object", sub)("array", Array{Value(1)})(
    "maker", Array_Maker()(s.begin(), s.begin()));
  EXPECT_EQ(o["string"].get_str(), "str");
  EXPECT_EQ(o["literal"].get_str(), "lit");
  EXPECT_TRUE(o["bool"].get_bool());
  EXPECT_EQ(o["int"].get_int(), -1);
  EXPECT_EQ(o["short"].get_int(), -2);
  EXPECT_EQ(o["enum"].get_int(), 3);
  // 4000000000 exceeds int's range, so it is read back through get_uint64.
  EXPECT_EQ(o["uint"].get_uint64(), 4000000000u);
  EXPECT_EQ(o["long"].get_int64(), LONG_MIN);
  EXPECT_EQ(o["ulong"].get_uint64(), ULONG_MAX);
  EXPECT_EQ(o["object"].get_obj(), sub);
  EXPECT_EQ(o["array"].get_array().size(), 1u);
  EXPECT_EQ(o["maker"].type(), array_type);
  // Inserting an lvalue string must not move from it.
  EXPECT_EQ(s, "str");
}

TEST(Insert, LaterStepWinsAndStringMapKeepsPresentKeys)
{
  Object o;
  // The same key inserted twice keeps the later value.
  insert(o)("k", 1)("k", "x");
  EXPECT_EQ(o["k"].get_str(), "x");

  // Merging a string map adds only keys that are absent: "k" keeps "x", while "m" is added.
  insert(o)(std::map<std::string, std::string>{{"k", "from map"}, {"m", "added"}});
  EXPECT_EQ(o["k"].get_str(), "x");
  EXPECT_EQ(o["m"].get_str(), "added");

  Object o2{{"k", Value(1)}};
  // += follows the same rule, so the int 1 under "k" survives.
  o2 += std::map<std::string, std::string>{{"k", "no"}, {"n", "yes"}};
  EXPECT_EQ(o2["k"].get_int(), 1);
  EXPECT_EQ(o2["n"].get_str(), "yes");

  // A named inserter chains by reference.
  Object_Inserter named = insert(o);
  named("a", 1)("b", 2);
  EXPECT_EQ(o["b"].get_int(), 2);
}

TEST(Insert, SkipTags)
{
  Object o;
  Array empty;
  Array full{Value(1), Value(2)};
  std::string none;
  std::string some = "v";
  // skip_if omits the key when its condition is true. The conditions are computed from the
  // containers as passed in, so "empty" is skipped and "full" is stored with both elements,
  // leaving full empty. skip_empty omits "none" and copies "some" without changing it.
  insert(o)("empty", skip_if(std::move(empty), empty.empty()))("full", skip_if(std::move(full), full.empty()))(
    "none", skip_empty(none))("some", skip_empty(some))("forced", skip_if(Array{Value(1)}, true));
  EXPECT_EQ(o.count("empty"), 0u);
  EXPECT_EQ(o.count("none"), 0u);
  EXPECT_EQ(o.count("forced"), 0u);
  EXPECT_EQ(o["full"].get_array().size(), 2u);
  EXPECT_TRUE(full.empty());  // moved under the key
  EXPECT_EQ(o["some"].get_str(), "v");
  EXPECT_EQ(some, "v");
}

TEST(Insert, NewContainersAndParams)
{
  Value v(Array{Value(1)});
  // Replaces whatever v held (here an array) with an empty object and returns a reference into v,
  // so inserts through o show up in v.
  Object& o = to_new_object(v);
  EXPECT_TRUE(o.empty());
  insert(o)("k", 1);
  EXPECT_EQ(v.get_obj().at("k").get_int(), 1);

  // The same value can be turned back into an empty array.
  Array& a = to_new_array(v);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(v.type(), array_type);

  for (Value start : {Value(), Value(Object{{"x", Value(1)}}), Value("s")}) {
    // Null, an object and a string all end up as a one-element array holding the given text.
    params_to_array(start, "job alert parameter");
    ASSERT_EQ(start.get_array().size(), 1u);
    EXPECT_EQ(start.get_array()[0].get_str(), "job alert parameter");
  }
}

TEST(Makers, ObjectMakerIsACompleteValue)
{
  Object doc;
  // A maker can be inserted directly as a value, giving a nested object.
  insert(doc)("nn", Object_Maker()("latest_active_nn", "host-1")("n", 2));
  EXPECT_EQ(doc["nn"].get_obj().at("latest_active_nn").get_str(), "host-1");
  EXPECT_EQ(doc["nn"].get_obj().at("n").get_int(), 2);

  Object_Maker named;
  named("a", 1);
  // Copies are independent: adding "b" to copy leaves named with one member. The moved-to maker
  // keeps all moved members and accepts more.
  Object_Maker copy(named);
  copy("b", 2);
  EXPECT_EQ(named.get_obj().size(), 1u);
  EXPECT_EQ(copy.get_obj().size(), 2u);
  Object_Maker moved(std::move(copy));
  moved("c", 3);
  EXPECT_EQ(moved.get_obj().size(), 3u);
}

TEST(Makers, ArrayMakerReservesOnceForTheHint)
{
  const std::vector<std::string> names{"db1", "db2", "db3"};
  Array_Maker no_hint;
  no_hint(names.begin(), names.end());
  EXPECT_EQ(no_hint.get_array().size(), 3u);

  Array_Maker hinted;
  EXPECT_EQ(hinted.arr.capacity(), 0u);
  // The capacity covers all elements before the first append: the storage
  // is not moved while appending.
  Array_Maker& same = hinted(names.begin(), names.begin(), names.size());
  // With an empty range and a size hint, the call only reserves storage and returns the same maker
  // for chaining.
  EXPECT_EQ(&same, &hinted);
  ASSERT_GE(hinted.arr.capacity(), names.size());
  const Value* storage = hinted.arr.data();
  hinted(names.begin(), names.end());
  // An unchanged data pointer shows that the three appends did not reallocate.
  EXPECT_EQ(hinted.arr.data(), storage);
  ASSERT_EQ(hinted.get_array().size(), 3u);
  EXPECT_EQ(hinted.get_array()[2].get_str(), "db3");

  const Array values{Value(1), Value("x")};
  // The hinted form also converts to a Value equal to its source array.
  Value v = Array_Maker()(values.begin(), values.end(), values.size());
  EXPECT_EQ(v.get_array(), values);
}

TEST(ArrayOps, AppendStringsAndValues)
{
  Array a{Value(0)};
  // += appends each string as a string value after the existing element, and << appends Values,
  // giving 0, a, b, c, 4.
  a += std::vector<std::string>{"a", "b"};
  a << Value("c") << Value(4);
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[1].get_str(), "a");
  EXPECT_EQ(a[3].get_str(), "c");
  EXPECT_EQ(a[4].get_int(), 4);

  Array untouched;
  untouched += std::vector<std::string>{};
  // Appending an empty vector must not allocate.
  EXPECT_EQ(untouched.capacity(), 0u);
}
