/*
 * Tests the json_spirit extraction helpers. It covers the throwing extract_or_throw(o) and
 * non-throwing extract(o) chains, and the per-key flags that switch a step's mode. It also covers
 * narrowing integers into short, unsigned and enum targets, and pointer targets that address
 * values inside the source object. The remaining tests cover extraction from an rvalue object,
 * object_get_any_ptr and object_get_or_default. numbers() supplies values outside the 16- and
 * 32-bit ranges for the narrowing checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json_spirit/extract.h"

using namespace json_spirit;

namespace {

// A scoped and an unscoped enum with 32-bit bases, to check that enum targets are filled from the
// stored integer.
enum class Converter_Type : std::int32_t { NONE = 0, PREFIX = 1, MAP = 2 };
enum Outcome : std::int32_t { OUTCOME_OK = 0, OUTCOME_FAILED = 1, OUTCOME_RETRY = 2 };

Object numbers()
{
  // 70000 exceeds 16 bits, 4294967297 is 2^32 + 1, and huge is the largest uint64.
  return Object{{"port", Value(70000)},
                {"big", Value(4294967297LL)},
                {"neg", Value(-1)},
                {"max16", Value(65535)},
                {"huge", Value(std::numeric_limits<std::uint64_t>::max())},
                {"two", Value(2)}};
}

}  // namespace

TEST(Extract, ThrowingReadsKeepLowBitsWithoutRangeCheck)
{
  const Object o = numbers();
  unsigned short port = 0;
  int big = 0;
  long neg = 0;
  short max16 = 0;
  unsigned long huge = 0;
  unsigned int port32 = 0;
  Converter_Type conv = Converter_Type::NONE;
  extract_or_throw(o)("port", port)("big", big)("neg", neg)("max16", max16)("huge", huge)("port", port32)(
    "two", conv);
  EXPECT_EQ(port, 4464);
  EXPECT_EQ(big, 1);
  EXPECT_EQ(neg, -1);
  EXPECT_EQ(max16, -1);
  EXPECT_EQ(huge, std::numeric_limits<unsigned long>::max());
  EXPECT_EQ(port32, 70000u);
  EXPECT_EQ(conv, Converter_Type::MAP);
}

TEST(Extract, NonThrowingNarrowReadsAndExactReads)
{
  const Object o = numbers();
  // short, unsigned short and enumerations: signed 64-bit read, narrowed.
  unsigned short port = 1;
  short max16 = 1;
  Outcome outcome = OUTCOME_OK;
  // int and unsigned int: the value's own range-checked reads.
  int big = 7;
  unsigned int neg = 8;
  // Narrow targets truncate as in the throwing chain (4464, −1, RETRY). The int and unsigned int
  // reads reject 2^32 + 1 and −1 without throwing, leaving the presets 7 and 8 untouched.
  extract(o)("port", port)("max16", max16)("two", outcome)("big", big)("neg", neg);
  EXPECT_EQ(port, 4464);
  EXPECT_EQ(max16, -1);
  EXPECT_EQ(outcome, OUTCOME_RETRY);
  EXPECT_EQ(big, 7);
  EXPECT_EQ(neg, 8u);
}

TEST(Extract, NonThrowingChainOverEmptyObject)
{
  const Object empty;
  std::string s = "preset";
  bool b = true;
  int i = 5;
  unsigned short us = 6;
  Object obj{{"x", Value(1)}};
  Array arr{Value(1)};
  secure_string pw("pw");
  const std::string* sp = &s;
  const Object* op = &obj;
  const Array* ap = &arr;
  // Every key is missing: value targets keep their presets, while pointer targets are reset to
  // null.
  extract(empty)("s", s)("b", b)("i", i)("us", us)("o", obj)("a", arr)("pw", pw)("sp", sp)("op", op)("ap", ap);
  EXPECT_EQ(s, "preset");
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(us, 6);
  EXPECT_EQ(obj.size(), 1u);
  EXPECT_EQ(arr.size(), 1u);
  EXPECT_EQ(pw, "pw");
  EXPECT_EQ(sp, nullptr);
  EXPECT_EQ(op, nullptr);
  EXPECT_EQ(ap, nullptr);
}

TEST(Extract, ThrowingChainStopsAtFirstMissingKey)
{
  const Object o{{"a", Value("x")}};
  std::string a, b = "b0", c = "c0";
  // The throw comes at "b", after "a" was already filled, so "c" is never read.
  EXPECT_THROW(extract_or_throw(o)("a", a)("b", b)("c", c), std::exception);
  EXPECT_EQ(a, "x");
  EXPECT_EQ(b, "b0");
  EXPECT_EQ(c, "c0");

  // One optional key inside a throwing chain.
  a.clear();
  EXPECT_NO_THROW(extract_or_throw(o)("a", a)("b", b, FG_NOTHROW));
  EXPECT_EQ(a, "x");
  EXPECT_EQ(b, "b0");

  // A key of another kind throws too, and names the key.
  int n = 0;
  try {
    extract_or_throw(o)("a", n);
    FAIL() << "a string read as an integer must throw";
  } catch (const std::exception& e) {
    // The message quotes the key's name.
    EXPECT_NE(std::string(e.what()).find("\"a\""), std::string::npos) << e.what();
  }
  // Only bit 0 of the flags decides.
  EXPECT_NO_THROW(extract_or_throw(o)("missing", b, FG_BRK_UNT_CHROOT));
  EXPECT_THROW(extract(o)("missing", b, FG_THROW | FG_BRK_UNT_CHROOT), std::exception);
}

TEST(Extract, KindsReadInBothModes)
{
  const Object o{{"s", Value("text")},
                 {"b", Value(true)},
                 {"o", Value(Object{{"k", Value(1)}})},
                 {"a", Value(Array{Value(1), Value(2)})},
                 {"plain_pw", Value("p1")},
                 {"secure_pw", Value(secure_string("p2"))}};
  // Present keys of the right kind read the same under either flag, and a plain string value also
  // fills a secure_string.
  for (Flags flags : {Flags(FG_THROW), Flags(FG_NOTHROW)}) {
    SCOPED_TRACE(flags);
    std::string s;
    bool b = false;
    Object obj;
    Array arr;
    secure_string p1, p2;
    extract(o)("s", s, flags)("b", b, flags)("o", obj, flags)("a", arr, flags)("plain_pw", p1, flags)(
      "secure_pw", p2, flags);
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(b);
    EXPECT_EQ(obj.at("k").get_int(), 1);
    EXPECT_EQ(arr.size(), 2u);
    EXPECT_EQ(p1, "p1");
    EXPECT_EQ(p2, "p2");
  }
}

TEST(Extract, PointerTargetsPointIntoTheSource)
{
  Object o{{"s", Value("text")}, {"o", Value(Object{})}, {"a", Value(Array{})}, {"n", Value(1)}};
  const std::string* cs = nullptr;
  const Object* co = nullptr;
  const Array* ca = nullptr;
  // From a const object, the pointers address the stored values themselves.
  extract_or_throw(static_cast<const Object&>(o))("s", cs)("o", co)("a", ca);
  EXPECT_EQ(cs, &o["s"].get_str());
  EXPECT_EQ(co, &o["o"].get_obj());
  EXPECT_EQ(ca, &o["a"].get_array());

  std::string* ms = nullptr;
  Array* ma = nullptr;
  // A non-const source gives mutable pointers, so moving through ms empties the stored string and
  // emplace_back through ma grows the stored array.
  extract_or_throw(o)("s", ms)("a", ma);
  ASSERT_NE(ms, nullptr);
  std::string moved = std::move(*ms);
  ma->emplace_back(3);
  EXPECT_EQ(moved, "text");
  EXPECT_TRUE(o["s"].get_str().empty());
  EXPECT_EQ(o["a"].get_array().size(), 1u);

  // A present key of another kind: non-throwing gives null, throwing throws.
  const std::string* wrong = cs;
  extract(o)("n", wrong);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_THROW(extract_or_throw(o)("n", wrong), std::exception);

  // Returns the same addresses, with the const-ness of the requested type, and null for a missing
  // key.
  EXPECT_EQ(object_get_any_ptr<const Object>(o, "o"), &o["o"].get_obj());
  EXPECT_EQ(object_get_any_ptr<Array>(o, "a"), &o["a"].get_array());
  EXPECT_EQ(object_get_any_ptr<const std::string>(static_cast<const Object&>(o), "missing"), nullptr);
}

TEST(Extract, MoveExtractorMovesOutOfItsOwnObject)
{
  std::string long_text(100, 'x');
  Object source{{"s", Value(long_text)}, {"o", Value(Object{{"k", Value(1)}})}};
  std::string s;
  Object obj;
  std::string absent = "keep";
  // The extractor owns the moved-in object and moves values out of it. The optional "absent" key
  // leaves its target as it was.
  extract_or_throw(std::move(source))("s", s)("o", obj)("absent", absent, FG_NOTHROW);
  EXPECT_EQ(s, long_text);
  EXPECT_EQ(obj.at("k").get_int(), 1);
  EXPECT_EQ(absent, "keep");
  // An empty temporary throws at the first missing key, leaving s as the previous read set it.
  EXPECT_THROW(extract_or_throw(Object{})("s", s), std::exception);
  EXPECT_EQ(s, long_text);
}

TEST(Extract, ObjectGetOrDefault)
{
  const Object o{{"code", Value(2)}, {"text", Value("x")}};
  struct Case {
    const char* key;
    Outcome expected;
  } cases[] = {{"code", OUTCOME_RETRY}, {"missing", OUTCOME_FAILED}, {"text", OUTCOME_FAILED}};
  for (const Case& c : cases)
    EXPECT_EQ(object_get_or_default(o, c.key, OUTCOME_FAILED), c.expected) << c.key;
}
