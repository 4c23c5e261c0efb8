// The files of a Hive REPL DUMP as a restore hands them over, in chunks: a
// "_files" list (one data-file URI per line) through the job-side dump-file
// writer, which turns its lines into restore entries, and line by line
// through the conversion of the servant's Hive file writer; and the same
// bytes as a "_metadata" document through the handler that empties its
// "partitions". The first byte says where the stream is cut in two.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/text_input.h"
#include "hadoop/common/hive/dump_file_parser.h"
#include "hadoop/job/hive/dump_file_writer.h"
#include "hadoop/servant/hive/hive_file_writer.h"

namespace {

void job_side_entries(const std::string& text, std::size_t cut)
{
  json_spirit::Array entries;
  hive::Dump_File_Writer writer(entries);
  writer.open("/dump/db1/t1/_files", text.size());
  writer.write(text.data(), cut);
  writer.write(text.data() + cut, text.size() - cut);
  writer.close();
}

// What the servant's writer does with each line, without the HDFS file
// it would write them to.
void servant_side_lines(const std::string& text, std::size_t cut)
{
  hive::File_Writer writer("/tmp/restore_x", HDFS_Client_var(), false, false);
  hive::Dump_File_Parser parser;
  std::string converted;
  parser.register_callback([&](const std::string& line) { return writer.convert_uri_line(line, converted); });
  if (parser.handle(text.data(), cut) && parser.handle(text.data() + cut, text.size() - cut))
    writer.convert_uri_line(parser.line(), converted);
}

void metadata(const std::string& text, std::size_t cut)
{
  hive::Metadata_Handler handler;
  handler.handle(text.data(), cut);
  handler.handle(text.data() + cut, text.size() - cut);
  std::string json;
  handler.clear_partitions(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  std::uint8_t pick = 0;
  std::string text;
  if (!fuzz::read_picked_text(data, size, pick, text))
    return 0;
  const std::size_t cut = pick % (text.size() + 1);
  job_side_entries(text, cut);
  servant_side_lines(text, cut);
  metadata(text, cut);
  return 0;
}
