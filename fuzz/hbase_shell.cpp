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
#include "hadoop/hbase_client/shell_output.h"

namespace {

const boost::regex* header(std::uint8_t pick)
{
  switch (pick % 4) {
    case 0:
      return &hbase::shell::RE_NAMESPACE;
    case 1:
      return &hbase::shell::RE_TABLE;
    case 2:
      return &hbase::shell::RE_SNAPSHOT_HEADER;
    default:
      return nullptr;
  }
}

// Hands `text` over as error-stream lines, without their newlines.
void feed_stderr_lines(Text_Process_Handler& handler, const std::string& text)
{
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    handler.handle_stderr_line(text.data() + start, end - start);
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  if (size == 0)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> rows;
  hbase::shell::Line_Handler table(0, header(data[0]), &rows, true);
  // Two segments split where the first byte says, as a pipe may cut them.
  const std::size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);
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
