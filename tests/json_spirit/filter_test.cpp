/*
 * Tests the range filters that pick one kind of element out of a JSON Array. Piping an Array into
 * get_obj or get_str yields only its objects or strings, in array order, as references into the
 * array itself. These references are mutable for a non-const array and movable from an rvalue
 * array. The last test checks the type checker and the element converters the filters are built
 * from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_spirit/filter.h"

using namespace json_spirit;

namespace {

// Two objects sit at indexes 1 and 3 and one string at index 2, so the int and the null must both
// be skipped.
Array mixed()
{
  return Array{Value(1), Value(Object{{"a", Value(1)}}), Value("s"), Value(Object{}), Value()};
}

}  // namespace

TEST(Filter, ObjectsAndStringsInOrder)
{
  const Array arr = mixed();
  std::vector<const Object*> objects;
  for (const Object& o : arr | get_obj)
    objects.push_back(&o);
  ASSERT_EQ(objects.size(), 2u);
  // Comparing addresses proves the view yields references to the array's own objects rather than
  // copies.
  EXPECT_EQ(objects[0], &arr[1].get_obj());
  EXPECT_EQ(objects[1], &arr[3].get_obj());

  std::vector<std::string> strings;
  for (const std::string& s : arr | get_str)
    strings.push_back(s);
  EXPECT_EQ(strings, std::vector<std::string>{"s"});

  const Array empty;
  // An empty array gives an empty view for either filter.
  EXPECT_TRUE((empty | get_obj).empty());
  EXPECT_TRUE((empty | get_str).empty());
}

TEST(Filter, MutableViewChangesElements)
{
  Array arr = mixed();
  for (Object& o : arr | get_obj)
    o["seen"] = Value(true);
  EXPECT_TRUE(arr[1].get_obj().at("seen").get_bool());
  EXPECT_TRUE(arr[3].get_obj().at("seen").get_bool());
}

TEST(Filter, RvalueArrayHandsOutMovableStrings)
{
  const std::string long_text(64, 'n');
  Array arr{Value(long_text), Value(2), Value("b")};
  std::vector<std::string> names;
  for (auto&& s : std::move(arr) | get_str)
    names.push_back(std::move(s));
  EXPECT_EQ(names, (std::vector<std::string>{long_text, "b"}));
  // The element's string is expected to be empty, which shows the view moved it out rather than
  // copying it.
  EXPECT_TRUE(arr[0].get_str().empty());  // moved out
  EXPECT_EQ(arr[1].get_int(), 2);
}

TEST(Filter, TypeCheckerAndConverters)
{
  Type_Checker is_str{str_type};
  EXPECT_TRUE(is_str(Value("x")));
  // A secure_string value is not of str_type, so the checker rejects it even though the text is
  // the same.
  EXPECT_FALSE(is_str(Value(secure_string("x"))));
  const Value o(Object{{"k", Value(1)}});
  EXPECT_EQ(&Get_Object_Helper()(o), &o.get_obj());
  const Value s("x");
  EXPECT_EQ(Get_String_type_Helper()(s), "x");
}
