/*
 * Tests for the json_spirit Value type: the numbering of its kinds, deep copies, integer range
 * checks, typed getters on objects, and wiping of secure strings. A failed getter behaves in one
 * of three ways, depending on its form. object_get returns false and leaves the target alone, the
 * pointer getters return null, and the _or_throw getters throw.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "host/json/value.h"

using namespace json_spirit;

TEST(JsonValue, KindsKeepTheirNumbers)
{
  struct Case {
    Value value;
    Value_type type;
  } cases[] = {
    {Value(Object{}), obj_type},       {Value(Array{}), array_type},
    {Value("s"), str_type},            {Value(secure_string("p")), secure_str_type},
    {Value(true), bool_type},          {Value(7), int_type},
    {Value(1.5), real_type},           {Value(), null_type},
  };
  // Kind numbers follow the table from 0 (object) through 7 (null), so any code that stores or
  // compares them depends on this order.
  int expected = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.type(), c.type);
    EXPECT_EQ(static_cast<int>(c.type), expected++);
  }
}

TEST(JsonValue, DeepCopyAndSelfContainedAssignment)
{
  Object inner{{"a", Value(1)}};
  Value v(Object{{"inner", Value(inner)}, {"list", Value(Array{Value("x"), Value(2)})}});
  // The copy is deep: setting "a" to 2 in the copy leaves 1 in the original.
  Value copy = v;
  copy.get_obj()["inner"].get_obj()["a"] = Value(2);
  EXPECT_EQ(v.get_obj().at("inner").get_obj().at("a").get_int(), 1);

  // Assigning a value from inside itself must not read freed memory.
  v = v.get_obj().at("list");
  ASSERT_EQ(v.type(), array_type);
  EXPECT_EQ(v.get_array().at(0).get_str(), "x");
  Value w(Object{{"k", Value("deep")}});
  // The value moved from is a member of w, which the assignment replaces.
  w = std::move(w.get_obj()["k"]);
  EXPECT_EQ(w.get_str(), "deep");
}

TEST(JsonValue, IntegerReadsCheckRange)
{
  EXPECT_EQ(Value(-1).get_int64(), -1);
  EXPECT_THROW(Value(-1).get_uint64(), Value_Error);
  // ULONG_MAX fits uint64 but not int64, and 4294967296 (2^32) is past int's range. An int reads
  // as a real, but the string "3" is not read as an int.
  EXPECT_EQ(Value(ULONG_MAX).get_uint64(), ULONG_MAX);
  EXPECT_THROW(Value(ULONG_MAX).get_int64(), Value_Error);
  EXPECT_THROW(Value(4294967296L).get_int(), Value_Error);
  EXPECT_DOUBLE_EQ(Value(3).get_real(), 3.0);
  EXPECT_THROW(Value("3").get_int(), Value_Error);
  EXPECT_EQ(Value(5), Value(5UL));
}

TEST(JsonValue, ObjectGetters)
{
  const Object o{{"s", Value("x")}, {"n", Value(70000)}, {"neg", Value(-1)}, {"o", Value(Object{})}};
  std::string s = "keep";
  EXPECT_FALSE(object_get(o, "missing", s));
  EXPECT_EQ(s, "keep");
  EXPECT_FALSE(object_get(o, "n", s));  // wrong kind leaves the target alone
  EXPECT_TRUE(object_get(o, "s", s));
  EXPECT_EQ(s, "x");

  unsigned int u = 9;
  // -1 cannot go into an unsigned target, so the call returns false and 9 stays. A long accepts
  // it.
  EXPECT_FALSE(object_get(o, "neg", u));
  EXPECT_EQ(u, 9u);
  long l = 0;
  EXPECT_TRUE(object_get(o, "neg", l));
  EXPECT_EQ(l, -1);

  // The pointer getters return null both for a missing key and for a value of another kind.
  EXPECT_NE(object_get_object(o, "o"), nullptr);
  EXPECT_EQ(object_get_object(o, "s"), nullptr);
  EXPECT_EQ(object_get_str(o, "missing"), nullptr);

  EXPECT_EQ(object_get_int64_or_throw(o, "n"), 70000);
  // The thrown message names the missing key.
  try {
    object_get_str_or_throw(o, "missing");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::strstr(e.what(), "missing"), nullptr);
  }
  // -1 fails the uint64 range check, and an object is not an array, so both calls throw
  // Value_Error.
  EXPECT_THROW(object_get_uint64_or_throw(o, "neg"), Value_Error);
  EXPECT_THROW(object_get_array_or_throw(o, "o"), Value_Error);
}

TEST(JsonValue, SecureStringWipedInPlaceWhenReleased)
{
  // A short password lives inside the value itself: after release the bytes
  // that held it must be zero.
  Value v(secure_string("hunter2"));
  // Keeps a pointer to the stored bytes so they can be read again after the value is released.
  const char* p = v.get_secure_str().data();
  char snapshot[8];
  std::memcpy(snapshot, p, sizeof snapshot);
  ASSERT_EQ(std::string(snapshot, 7), "hunter2");
  v = Value();
  // The bytes must lie inside v itself. Reading them after the release is only meaningful if they
  // are stored inline, so this is asserted before the zero check.
  bool in_object = reinterpret_cast<const char*>(&v) <= p && p < reinterpret_cast<const char*>(&v + 1);
  ASSERT_TRUE(in_object) << "short strings are expected to be stored inline";
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(p[i], '\0');
}
