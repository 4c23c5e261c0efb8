// The four job definition parsers (backup and restore, options and
// source) over real yajl, as the host runs them on a definition's text.
// The first byte picks the parser, the rest is the document. An accepted
// document is written back out, since the record's generate walks every
// field the parser filled.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/text_input.h"
#include "hadoop/job/hadoop_backup_job_options_parser.h"
#include "hadoop/job/hadoop_backup_job_source_parser.h"
#include "hadoop/job/hadoop_restore_job_options_parser.h"
#include "hadoop/job/hadoop_restore_job_source_parser.h"
#include "host/json/yajl_gen.h"

namespace {

template <typename Parser>
void parse_and_write(const std::string& text)
{
  Parser parser;
  if (!parser.parse(text))
    return;
  auto record = parser.result();
  if (record.get() != nullptr) {
    YAJL_Gen gen;
    record->generate(gen.get());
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
  switch (pick % 4) {
    case 0:
      parse_and_write<Hadoop_Backup_Job_Options_Parser>(text);
      break;
    case 1:
      parse_and_write<Hadoop_Backup_Job_Source_Parser>(text);
      break;
    case 2:
      parse_and_write<Hadoop_Restore_Job_Options_Parser>(text);
      break;
    default:
      parse_and_write<Hadoop_Restore_Job_Source_Parser>(text);
      break;
  }
  return 0;
}
