/*
 * Tests Object_Creator_Impl_T, which creates handlers of a concrete type through the
 * Object_Creator_T<YAJL_Handler> interface. It also tests a YAJL_Parser built on a stack of
 * JSON_State entries. Small_Parser pushes one state per map or array and records each known key of
 * the outer map as a bit. It ORs that bit into the outer state's mask once a value is stored and
 * keeps numbers as raw text. The creator is used in the order init, then create and destroy per
 * handler, then fini. create returns null with errno ENOMEM when allocation or construction fails.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "lumo/json_ctx.h"
#include "lumo/object_creator_impl_t.h"
#include "lumo/yajl_parser.h"

namespace {

struct Small_Record {
  std::string id;
  long count = 0;
  std::vector<std::string> tags;
};

// A parser in the style of the job definition parsers: a stack of states,
// a key bit per known key, numbers taken as text.
class Small_Parser : public YAJL_Parser<Small_Record> {
public:
  enum { ID_BIT = 1, COUNT_BIT = 2, TAGS_BIT = 4 };

  Small_Parser() : result_(new Small_Record) {}

  Result result() override { return result_; }

  bool handle_start_map_i() override
  {
    // true marks this state as a map, while array states use the default.
    states_.push_back(JSON_State(true));
    return true;
  }
  bool handle_start_array_i() override
  {
    states_.push_back(JSON_State());
    return true;
  }
  bool handle_end_map_i() override { return pop(); }
  bool handle_end_array_i() override { return pop(); }

  bool handle_map_key_i(const char* s, std::size_t len) override
  {
    if (states_.empty())
      return refuse(3);
    std::string key(s, len);
    // An unknown key gets 0, so its string value is skipped rather than refused.
    states_.back().key = key == "id" ? ID_BIT : key == "count" ? COUNT_BIT : key == "tags" ? TAGS_BIT : 0;
    return true;
  }

  bool handle_string_i(const char* s, std::size_t len) override
  {
    // states_.size() == 1 means the string lies directly inside the outer map.
    if (states_.size() == 1 && states_[0].key == 0)
      return true;  // a key the parser does not know
    if (states_.size() == 1 && states_[0].key == ID_BIT)
      result_->id.assign(s, len);
    else if (states_.size() == 2 && states_[0].key == TAGS_BIT)
      result_->tags.emplace_back(s, len);
    else
      return refuse(9);
    // The bit goes into the outer state's mask, so the mask records which keys received a value.
    states_[0].masks |= states_[0].key;
    return true;
  }

  bool handle_number_i(const char* s, std::size_t len) override
  {
    if (states_.size() != 1 || states_[0].key != COUNT_BIT)
      return refuse(9);
    number_texts.emplace_back(s, len);
    // std::stol reads only the leading digits, so "1.0e1" gives 1 while the full text is kept in
    // number_texts.
    result_->count = std::stol(number_texts.back());
    states_[0].masks |= COUNT_BIT;
    return true;
  }

  int err_ = 0;
  std::vector<std::string> number_texts;
  std::uint64_t seen_masks = 0;

private:
  bool pop()
  {
    if (states_.empty())
      return refuse(3);
    // Closing the outer map saves its mask before the state is dropped.
    if (states_.size() == 1)
      seen_masks = states_[0].masks;
    states_.pop_back();
    return true;
  }

  bool refuse(int code)
  {
    err_ = code;
    return false;
  }

  Result result_;
  std::vector<JSON_State> states_;
};

typedef Object_Creator_Impl_T<Object_Creator_T<YAJL_Handler>, Small_Parser> Small_Parser_Creator;

// Allocation of this type always fails.
struct Unallocatable : YAJL_Handler {
  // The nothrow new returns null, and create must answer that with null and ENOMEM.
  static void* operator new(std::size_t, const std::nothrow_t&) noexcept { return nullptr; }
  static void operator delete(void* p) { ::operator delete(p); }
};

// Its constructor runs out of memory.
struct Throws_In_Constructor : YAJL_Handler {
  // A constructor that throws bad_alloc must also end in a null result and ENOMEM.
  Throws_In_Constructor() { throw std::bad_alloc(); }
};

}  // namespace

TEST(ObjectCreator, CreateParseResultDestroy)
{
  Small_Parser_Creator creator;
  Object_Creator_T<YAJL_Handler>& base = creator;
  EXPECT_EQ(base.init(0, nullptr), 0);

  YAJL_Handler* handler = base.create();
  ASSERT_NE(handler, nullptr);
  auto* parser = dynamic_cast<Small_Parser*>(handler);
  ASSERT_NE(parser, nullptr);
  ASSERT_TRUE(handler->parse(R"({"id":"job-1","count":42,"tags":["a","b"],"other":"x"})"));
  Small_Parser::Result record = parser->result();
  base.destroy(handler);  // the record outlives the parser

  ASSERT_NE(record.get(), nullptr);
  EXPECT_EQ(record->id, "job-1");
  EXPECT_EQ(record->count, 42);
  EXPECT_EQ(record->tags, (std::vector<std::string>{"a", "b"}));

  // destroy must accept a null handler.
  base.destroy(nullptr);
  EXPECT_EQ(base.fini(), 0);
}

TEST(ObjectCreator, ParserSeesRawNumbersAndRefuses)
{
  Small_Parser parser;
  // The unknown key "other" does not make the parse fail.
  ASSERT_TRUE(parser.parse(R"({"count":1.0e1,"other":"x"})"));
  EXPECT_EQ(parser.number_texts, std::vector<std::string>{"1.0e1"});
  EXPECT_EQ(parser.seen_masks, std::uint64_t(Small_Parser::COUNT_BIT));

  Small_Parser wrong_kind;
  EXPECT_FALSE(wrong_kind.parse(R"({"id":7})"));
  EXPECT_EQ(wrong_kind.err_, 9);
  // After a callback returns false, refused() reports it.
  EXPECT_TRUE(wrong_kind.refused());

  JSON_State defaults;
  EXPECT_FALSE(defaults.obj);
  EXPECT_EQ(defaults.key, 0u);
  EXPECT_EQ(defaults.masks, 0u);
  JSON_State full(true, 4, 12);
  EXPECT_TRUE(full.obj);
  EXPECT_EQ(full.key, 4u);
  EXPECT_EQ(full.masks, 12u);
}

TEST(ObjectCreator, AllocationFailureGivesNullAndEnomem)
{
  Object_Creator_Impl_T<Object_Creator_T<YAJL_Handler>, Unallocatable> never;
  errno = 0;
  EXPECT_EQ(never.create(), nullptr);
  EXPECT_EQ(errno, ENOMEM);

  Object_Creator_Impl_T<Object_Creator_T<YAJL_Handler>, Throws_In_Constructor> failing;
  errno = 0;
  EXPECT_EQ(failing.create(), nullptr);
  EXPECT_EQ(errno, ENOMEM);
}
