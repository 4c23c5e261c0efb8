/*
 * Tests two wrappers over the yajl C library. YAJL_Handler::parse calls one virtual method for
 * each JSON event. YAJL_Gen writes JSON through operator<< and through guards that open and close
 * maps and arrays. A handler that returns false or throws stops the parse and sets refused(), and
 * a throw's message is kept in error(). A later parse starts clean. The generator keeps its first
 * error status and leaves alone a yajl_gen handed to it as not owned.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/json/yajl_gen.h"
#include "host/json/yajl_handler.h"

namespace {

// Writes every event it sees as one word.
class Recorder : public YAJL_Handler {
public:
  std::vector<std::string> events;
  // note records this event and then returns false for it, so the refused event is the last one in
  // the list.
  std::string stop_at;  // refuse this event
  bool throw_on_string = false;

  bool handle_null_i() override { return note("null"); }
  bool handle_boolean_i(bool b) override { return note(b ? "true" : "false"); }
  bool handle_string_i(const char* s, std::size_t len) override
  {
    // Thrown to show that parse catches a handler's exception and reports its message through
    // error().
    if (throw_on_string)
      throw std::runtime_error("handler broke");
    return note("s:" + std::string(s, len));
  }
  bool handle_start_map_i() override { return note("{"); }
  bool handle_map_key_i(const char* s, std::size_t len) override { return note("k:" + std::string(s, len)); }
  bool handle_end_map_i() override { return note("}"); }
  bool handle_start_array_i() override { return note("["); }
  bool handle_end_array_i() override { return note("]"); }

protected:
  // Returns false only for stop_at. An empty stop_at never matches, because every event word is
  // non-empty.
  bool note(const std::string& e)
  {
    events.push_back(e);
    return e != stop_at;
  }
};

// Takes numbers as their raw text.
class Number_Text_Recorder : public Recorder {
public:
  // Gets the raw text of each number, so 1.50, -0 and a 23-digit integer keep their exact
  // spelling.
  bool handle_number_i(const char* s, std::size_t len) override { return note("n:" + std::string(s, len)); }
};

// Leaves numbers to the default, which converts them.
class Number_Value_Recorder : public Recorder {
public:
  // Without handle_number_i, the base converts each number: an integer within int64 goes here, and
  // anything else goes to handle_double_i. 9223372036854775808 is one past the largest int64, so
  // it arrives as a double.
  bool handle_integer_i(long long n) override { return note("i:" + std::to_string(n)); }
  bool handle_double_i(double d) override { return note("d:" + std::to_string(d)); }
};

// Joins the events with single spaces.
std::string joined(const std::vector<std::string>& v)
{
  std::string out;
  for (const auto& e : v)
    out += (out.empty() ? "" : " ") + e;
  return out;
}

}  // namespace

TEST(YajlHandler, EventsInDocumentOrder)
{
  Number_Text_Recorder r;
  ASSERT_TRUE(r.parse(R"({"a":[1.50,-0,12345678901234567890123,true,null],"b":"x"})"));
  EXPECT_EQ(joined(r.events), "{ k:a [ n:1.50 n:-0 n:12345678901234567890123 true null ] k:b s:x }");
}

TEST(YajlHandler, DefaultNumberHandlerConverts)
{
  Number_Value_Recorder r;
  ASSERT_TRUE(r.parse("[7,-9223372036854775808,2.5,9223372036854775808]"));
  EXPECT_EQ(joined(r.events), "[ i:7 i:-9223372036854775808 d:2.500000 d:9223372036854775808.000000 ]");
  // A plain handler accepts every event it does not look at.
  YAJL_Handler ignoring;
  // The base handler returns true for every event, so the whole document parses.
  EXPECT_TRUE(ignoring.parse(R"({"a":[1,2.5,"s",null,true,{}]})"));
}

TEST(YajlHandler, RefusalStopsTheParse)
{
  Recorder r;
  r.stop_at = "k:b";
  // The parse stops right after k:b, so neither "2" nor the "c" pair is seen.
  EXPECT_FALSE(r.parse(R"({"a":"1","b":"2","c":"3"})"));
  EXPECT_TRUE(r.refused());
  EXPECT_EQ(joined(r.events), "{ k:a s:1 k:b");

  Recorder thrower;
  thrower.throw_on_string = true;
  EXPECT_FALSE(thrower.parse(R"(["x"])"));
  EXPECT_TRUE(thrower.refused());
  EXPECT_EQ(thrower.error(), "handler broke");

  // A fresh parse on the same handler starts clean.
  thrower.throw_on_string = false;
  EXPECT_TRUE(thrower.parse(R"(["x"])"));
  EXPECT_FALSE(thrower.refused());
  EXPECT_TRUE(thrower.error().empty());
}

TEST(YajlHandler, MalformedTextErrorDoesNotEchoInput)
{
  Recorder r;
  // The missing comma makes the text malformed. The error must not repeat input such as the
  // password value.
  EXPECT_FALSE(r.parse(R"({"password":"hunter2" "x"})"));
  EXPECT_FALSE(r.refused());
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(r.error().find("hunter2"), std::string::npos) << r.error();
  // Text that ends before the closing brace fails too.
  EXPECT_FALSE(r.parse(R"({"a":1)"));  // incomplete
}

TEST(YajlGen, WritesRecordsThroughGuards)
{
  YAJL_Gen gen;
  {
    // The array guard is declared later, so it closes first, nesting ["/a","/b",null] inside the
    // map before the map guard closes it.
    YAJL_Map_Guard map(gen);
    // Str takes an explicit length: 17 is the length of "compression_level", and 8 is the length
    // of "channels" and of "snapshot".
    gen << YAJL_Gen::Str("compression_level", 17) << 1;
    gen << YAJL_Gen::Str("channels", 8) << 18446744073709551615UL;
    gen << YAJL_Gen::Str("snapshot", 8) << false;
    // A real is written with a fraction even when it is whole, so 2.0 comes out as "2.0".
    gen << std::string("ratio") << 0.5 << "whole" << 2.0;
    gen << "exclusion";
    YAJL_Array_Guard array(gen);
    gen << std::string("/a") << "/b" << nullptr;
  }
  EXPECT_TRUE(gen.ok());
  EXPECT_EQ(gen.str(),
            R"({"compression_level":1,"channels":18446744073709551615,"snapshot":false,"ratio":0.5,)"
            R"("whole":2.0,"exclusion":["/a","/b",null]})");
}

TEST(YajlGen, CallersGeneratorAndFirstErrorKept)
{
  yajl_gen g = yajl_gen_alloc(nullptr);
  {
    // false marks the generator as not owned, so the wrapper leaves it for the caller to free.
    YAJL_Gen gen(g, false);
    gen << 1;
    EXPECT_TRUE(gen.ok());
    // A second top-level value gives yajl_gen_generation_complete, and later writes keep that
    // first status.
    gen << 2;  // a second top-level value
    EXPECT_EQ(gen.status(), yajl_gen_generation_complete);
    gen << YAJL_Gen::Str("ignored", 7);
    EXPECT_EQ(gen.status(), yajl_gen_generation_complete);
  }
  // Not owned: still the caller's after the wrapper is gone.
  const unsigned char* buf = nullptr;
  size_t len = 0;
  ASSERT_EQ(yajl_gen_get_buf(g, &buf, &len), yajl_gen_status_ok);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), len), "1");
  yajl_gen_free(g);

  YAJL_Gen secret;
  secret << "hunter2";
  // wipe empties the buffer, so the text no longer holds the value that was written.
  secret.wipe();
  EXPECT_TRUE(secret.str().empty());
}
