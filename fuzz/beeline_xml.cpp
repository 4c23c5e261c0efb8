// What `beeline --outputformat=xmlattr` prints, read the way the beeline
// client reads it: every line through the line handler (on standard output
// and again as an error-stream line, where the failures it classifies
// appear), then the XML lines it kept through one of the result readers.
// The first byte picks the reader.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/text_input.h"
#include "hadoop/hive_client/beeline/xml_line_handler.h"
#include "hadoop/hive_client/beeline/xml_result_handler.h"
#include "lumo/parse_xml.h"

namespace {

using hive::beeline::XML_Line_Handler;

void feed_lines(XML_Line_Handler& handler, const std::string& text)
{
  fuzz::for_each_line(text, [&handler](const char* line, std::size_t length) {
    handler.handle_stdout_line(line, length);
    handler.handle_stderr_line(line, length);
  });
}

void read_rows(std::uint8_t pick, const std::string& xml)
{
  using namespace hive::beeline;
  const char name[] = "fuzz";
  std::string first, second;
  std::vector<std::string> names;
  switch (pick % 4) {
    case 0:
      parse_xml_string(xml.c_str(), xml.size(), XML_Ver_Handler(first), name);
      break;
    case 1:
      parse_xml_string(xml.c_str(), xml.size(), XML_Describe_DB_Handler(first), name);
      break;
    case 2:
      parse_xml_string(xml.c_str(), xml.size(), XML_Repl_Dump_Handler(first, second), name);
      break;
    default:
      parse_xml_string(xml.c_str(), xml.size(), XML_Multiple_Handler("database_name", names), name);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  std::uint8_t pick = 0;
  std::string text;
  if (!fuzz::read_picked_text(data, size, pick, text))
    return 0;
  XML_Line_Handler lines(0);
  feed_lines(lines, text);
  read_rows(pick, lines.str());
  return 0;
}
