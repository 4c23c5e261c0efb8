// What `hbase shell` and the bulk loader print, read the way the shell
// client reads it: standard output in arbitrary segments through the
// result-table collector, every line of the input also as an error-stream
// line (log level, bulk-load outcome), and each collected row as a
// snapshot row. The first byte picks the table header the collector
// waits for.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/text_input.h"
#include "hadoop/hbase_client/shell_output.h"

namespace {

const boost::regex* header(std::uint8_t pick)
{
  switch (pick % 4) {
    case 0:
      return &hbase::shell::re_namespace();
    case 1:
      return &hbase::shell::re_table();
    case 2:
      return &hbase::shell::re_snapshot_header();
    default:
      return nullptr;
  }
}

// Hands `text` over as error-stream lines, without their newlines.
void feed_stderr_lines(Text_Process_Handler& handler, const std::string& text)
{
  fuzz::for_each_line(text, [&handler](const char* line, std::size_t length) {
    handler.handle_stderr_line(line, length);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  std::uint8_t pick = 0;
  std::string text;
  if (!fuzz::read_picked_text(data, size, pick, text))
    return 0;

  std::vector<std::string> rows;
  hbase::shell::Line_Handler table(0, header(pick), &rows, true);
  // Two segments split where the first byte says, as a pipe may cut them.
  const std::size_t cut = text.empty() ? 0 : pick % (text.size() + 1);
  table.handle_stdout_segment(text.data(), cut);
  table.handle_stdout_segment(text.data() + cut, text.size() - cut);
  table.handle_stdout_close();
  feed_stderr_lines(table, text);

  for (const std::string& row : rows) {
    std::string snapshot, table_name, create_time;
    hbase::parse_snapshot_line(row, snapshot, table_name, create_time);
  }

  hbase::shell::Load_Incr_HFile_Line_Handler load(0);
  feed_stderr_lines(load, text);
  load.handle_stderr_close();
  return 0;
}
