/*
 * Tests the Hive dump-file line splitter and the metadata JSON handler. Dump_File_Parser takes
 * chunks through handle, cuts them at '\n' and passes each complete line to the registered
 * callback. It keeps the unfinished tail in line() until a later chunk completes it.
 * Metadata_Handler gathers JSON text over several handle calls. clear_partitions parses that text
 * and writes it back with "partitions" set to an empty array, and clear() empties the gathered
 * text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hadoop/common/hive/dump_file_parser.h"
#include "host/json/json_text.h"
#include "tests/support/log_capture.h"

using Strings = std::vector<std::string>;

namespace {

// Passes strlen as the length, so fed text cannot contain a NUL; the result is what handle returns
// for the chunk.
bool feed(hive::Dump_File_Parser& p, const char* text) { return p.handle(text, std::strlen(text)); }

TEST(DumpFileParser, LinesAcrossChunks)
{
  Strings lines;
  hive::Dump_File_Parser parser;
  parser.register_callback([&lines](const std::string& l) {
    lines.push_back(l);
    return true;
  });
  // "ab" has no newline, so nothing reaches the callback until "c\n" completes "abc"; "de" then
  // waits for "f\n".
  EXPECT_TRUE(feed(parser, "ab"));
  EXPECT_TRUE(feed(parser, "c\nde"));
  EXPECT_TRUE(feed(parser, "f\n"));
  // An empty chunk is accepted and emits nothing; the held line is already empty because the last
  // chunk ended on '\n'.
  EXPECT_TRUE(parser.handle("", 0));
  EXPECT_EQ(lines, (Strings{"abc", "def"}));
  EXPECT_EQ(parser.line(), "");

  lines.clear();
  // Two newlines in a row deliver an empty line, and the unterminated "y" stays in line() rather
  // than reaching the callback.
  EXPECT_TRUE(feed(parser, "x\n\ny"));
  EXPECT_EQ(lines, (Strings{"x", ""}));
  EXPECT_EQ(parser.line(), "y");

  test_support::Log_Capture log;
  // A null pointer with a nonzero length is refused and logged at LM_EMERGENCY.
  EXPECT_FALSE(parser.handle(nullptr, 3));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "data is NULL"));
}

TEST(DumpFileParser, RefusedLineStopsTheChunk)
{
  int calls = 0;
  hive::Dump_File_Parser parser;
  parser.register_callback([&calls](const std::string&) {
    ++calls;
    return false;
  });
  test_support::Log_Capture log;
  // The callback refuses "one", so "two" and "three" never reach it (one call) and handle returns
  // false for the whole chunk.
  EXPECT_FALSE(feed(parser, "one\ntwo\nthree\n"));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to handle callback while parsing dump file from hive database.\n"));
}

TEST(MetadataHandler, ClearsPartitions)
{
  hive::Metadata_Handler h;
  const char doc[] = "{\"partitions\": [{\"p\": 1}], \"table\": {\"name\": \"t\"}}";
  // The document is split at byte 20, inside the text, so the handler has to join both chunks
  // before clear_partitions can parse them.
  ASSERT_TRUE(h.handle(doc, 20));
  ASSERT_TRUE(h.handle(doc + 20, std::strlen(doc) - 20));
  std::string json;
  ASSERT_TRUE(h.clear_partitions(json));
  json_spirit::Value v;
  ASSERT_TRUE(loads_json(json, v));
  EXPECT_EQ(v, json_spirit::Value(json_spirit::Object{
                 {"partitions", json_spirit::Array()},
                 {"table", json_spirit::Object{{"name", "t"}}}}));

  h.clear();
  // An object with no "partitions" key gains one holding an empty array.
  ASSERT_TRUE(h.handle("{\"a\": 1}", 8));
  ASSERT_TRUE(h.clear_partitions(json));
  ASSERT_TRUE(loads_json(json, v));
  EXPECT_EQ(v.get_obj().at("partitions"), json_spirit::Value(json_spirit::Array()));

  test_support::Log_Capture log;
  h.clear();
  // After clear() there is no text to parse, so clear_partitions fails; "[1]" parses but is not an
  // object and fails with its own message.
  EXPECT_FALSE(h.clear_partitions(json));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load metadata json.\n"));
  ASSERT_TRUE(h.handle("[1]", 3));
  EXPECT_FALSE(h.clear_partitions(json));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "is not object!"));
}

}  // namespace
