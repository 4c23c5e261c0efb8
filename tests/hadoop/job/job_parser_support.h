#ifndef TESTS_HADOOP_JOB_JOB_PARSER_SUPPORT_H
#define TESTS_HADOOP_JOB_JOB_PARSER_SUPPORT_H

// Runs a JSON text through a job definition parser over real yajl and
// hands back what the parser left: whether it accepted the text, its
// refusal code and its record (as the parser's record type).

#include <yajl/yajl_gen.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host/json/yajl_gen.h"

namespace job_test {

template <typename Parser, typename Record>
struct Parsed {
  bool accepted = false;
  int err = 0;
  typename Parser::Result result;

  const Record& record() const { return *static_cast<const Record*>(result.get()); }
};

template <typename Parser, typename Record>
Parsed<Parser, Record> parse(const std::string& text)
{
  Parsed<Parser, Record> out;
  Parser parser;
  out.accepted = parser.parse(text);
  out.err = parser.error_code();
  out.result = parser.result();
  return out;
}

// Each text is refused with the invalid-value code (9).
template <typename Parser>
void expect_refused_as_invalid(std::initializer_list<const char*> texts)
{
  for (const char* text : texts) {
    Parser parser;
    EXPECT_FALSE(parser.parse(text)) << text;
    EXPECT_EQ(parser.error_code(), 9) << text;
  }
}

// The JSON text a record's generate writes.
template <typename Record>
std::string generated(Record& record)
{
  YAJL_Gen gen;
  record.generate(gen.get());
  return gen.str();
}

}  // namespace job_test

#endif
