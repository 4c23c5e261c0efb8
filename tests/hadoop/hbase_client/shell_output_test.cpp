// Reading the shell's result tables and the tools' error streams, and what
// may reach a shell statement or a tool's command line.

#include <gtest/gtest.h>

#include <cstring>

#include "hadoop/hbase_client/shell_arguments.h"
#include "hadoop/hbase_client/shell_output.h"

using hbase::shell::Line_Handler;
using hbase::shell::Load_Incr_HFile_Line_Handler;

namespace {

// Feeds each line to a Line_Handler as stdout and returns the rows it collected; with a null
// header, nothing is collected.
std::vector<std::string> rows(const boost::regex* header, const std::vector<std::string>& output)
{
  std::vector<std::string> lines;
  Line_Handler h(0, header, &lines, true);
  for (const auto& line : output)
    h.handle_stdout_line(line.c_str(), line.size());
  return lines;
}

TEST(HBaseShellOutput, RowsAreTheTrimmedLinesBetweenHeaderAndRowCount)
{
  using namespace hbase::shell;
  // The banner and version line come before the table and must not be taken as rows.
  std::vector<std::string> const banner = {"HBase Shell", "Use \"help\" to get list of supported commands.",
                                           "Version 2.4.17, r7fd0, Fri Mar 31 18:10:52 UTC 2023"};
  auto with_banner = [&](std::vector<std::string> lines) {
    lines.insert(lines.begin(), banner.begin(), banner.end());
    return lines;
  };
  // The header must match the line apart from trailing blanks, so TABLES starts no table. Rows are
  // trimmed, and a blank row becomes an empty string. The first row-count line ends the table
  // whether or not timing follows it, and later lines, a second table included, are ignored.
  // Without a row-count line, every line after the header is a row.
  struct Case {
    const char* name;
    const boost::regex* header;
    std::vector<std::string> output;
    std::vector<std::string> expected;
  } const cases[] = {
    {"2.x table", &re_table(), with_banner({"TABLE", "t1", "  ns1:t2  ", "2 row(s)", "Took 0.0100 seconds"}),
     {"t1", "ns1:t2"}},
    {"header with blanks", &re_table(), {"TABLE   ", "t1", "1 row(s)"}, {"t1"}},
    {"TABLES is no header", &re_table(), {"TABLES", "t1", "1 row(s)"}, {}},
    {"no end line", &re_namespace(), {"NAMESPACE", "default", "ns1"}, {"default", "ns1"}},
    {"no header pattern", nullptr, {"TABLE", "t1", "1 row(s)"}, {}},
    {"1.x footer ends the table", &re_table(), {"TABLE", "t1", "1 row(s) in 0.0100 seconds", "t9"}, {"t1"}},
    {"a second table is ignored", &re_table(), {"TABLE", "t1", "1 row(s)", "TABLE", "t2", "1 row(s)"}, {"t1"}},
    {"blank row", &re_table(), {"TABLE", "   ", "t1", "2 row(s)"}, {"", "t1"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows(c.header, c.output), c.expected) << c.name;
}

TEST(HBaseShellOutput, SnapshotRowsSplitIntoNameTableAndTime)
{
  std::vector<std::string> const lines =
    rows(&hbase::shell::re_snapshot_header(), {"SNAPSHOT  TABLE + CREATION TIME",
                                             " snap1   ns1:t1 (2024-01-02 10:11:12 +0800)", "1 row(s)"});
  ASSERT_EQ(lines.size(), 1u);
  std::string snapshot, table, when = "untouched";
  // A row splits into snapshot name, table and the creation time inside the parentheses, with the
  // surrounding blanks dropped.
  ASSERT_TRUE(hbase::parse_snapshot_line(lines[0], snapshot, table, when));
  EXPECT_EQ(snapshot, "snap1");
  EXPECT_EQ(table, "ns1:t1");
  EXPECT_EQ(when, "2024-01-02 10:11:12 +0800");
  std::string w = "untouched";
  // A row without the parenthesised time is refused, and the time argument keeps its previous
  // value.
  EXPECT_FALSE(hbase::parse_snapshot_line("snap1   ns1:t1", snapshot, table, w));
  EXPECT_EQ(w, "untouched");
}

TEST(HBaseShellOutput, LogLevelsOfChildLines)
{
  boost::cmatch what;
  // Only the upper-case WARN, ERROR and FATAL words map to warning, error and emergency, with a
  // space or T between date and time. Mixed case, other level words and lines without a timestamp,
  // such as stack trace lines, go to debug.
  struct Case {
    const char* line;
    ACE_Log_Priority priority;
  } const cases[] = {
    {"2024-01-02 10:11:12,345 WARN  [main] tool.LoadIncrementalHFiles: x", LM_WARNING},
    {"2024-01-02T10:11:12,345 ERROR [main] x", LM_ERROR},
    {"2024-01-02 10:11:12,345 FATAL [main] x", LM_EMERGENCY},
    {"2024-01-02 10:11:12,345 Warn [main] x", LM_DEBUG},
    {"2024-01-02 10:11:12,345 NOTICE [main] x", LM_DEBUG},
    {"\tat org.apache.hadoop.Foo(Foo.java:1)", LM_DEBUG},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hbase::shell::log_level_convert(c.line, std::strlen(c.line), what), c.priority) << c.line;
}

TEST(HBaseShellOutput, BulkLoadSkipsOnlyOnTheLastNoFilesWarning)
{
  std::string const warn =
    "2024-01-02 10:11:12,345 WARN  [main] tool.LoadIncrementalHFiles: Bulk load operation did not find any "
    "files to load in directory hdfs://nn/x. Does it contain files in subdirectories that correspond to column "
    "family names?";
  // The INFO line carries the same message text, cut from the warning after its level and thread.
  std::string const info = "2024-01-02 10:11:12,345 INFO  [main] " + warn.substr(warn.find("tool."));
  std::string const error = "2024-01-02 10:11:12,345 ERROR [main] tool.LoadIncrementalHFiles: boom";
  // The outcome follows the last line seen. A trailing no-files warning makes the load a skip even
  // after an error, an error after the warning makes it a failure, and the same message at INFO
  // does not count. No lines at all means success.
  struct Case {
    std::vector<std::string> lines;
    Load_Incr_HFile_Line_Handler::Result result;
  } const cases[] = {
    {{}, Load_Incr_HFile_Line_Handler::SUCCESS},
    {{warn}, Load_Incr_HFile_Line_Handler::SKIP},
    {{info}, Load_Incr_HFile_Line_Handler::SUCCESS},
    {{warn, error}, Load_Incr_HFile_Line_Handler::FAILED},
    {{error, warn}, Load_Incr_HFile_Line_Handler::SKIP},
  };
  for (const Case& c : cases) {
    Load_Incr_HFile_Line_Handler h(0);
    for (const auto& l : c.lines)
      h.handle_stderr_line(l.c_str(), l.size());
    EXPECT_EQ(h.result(), c.result) << c.lines.size();
  }
}

TEST(HBaseShellArguments, NamesAndPathsAreHeldToHBaseRules)
{
  using namespace hbase::shell;
  // An empty namespace is accepted, since callers pass it for unqualified tables; a dash, colon,
  // quote or space is refused.
  for (const char* ok : {"", "default", "ns_1"})
    EXPECT_TRUE(is_namespace_name(ok)) << ok;
  for (const char* bad : {"ns-1", "ns:1", "a'b", "a b"})
    EXPECT_FALSE(is_namespace_name(bad)) << bad;
  // Table names may hold dots, dashes and underscores. They may not be empty, start with a dash or
  // dot, carry a namespace, or hold quotes, line breaks or semicolons.
  for (const char* ok : {"t1", "default-t1-kelvora-20210304_050607", "a.b-c_d"})
    EXPECT_TRUE(is_table_name(ok)) << ok;
  for (const char* bad : {"", "-t", ".t", "t'", "t\nx", "ns:t", "t;system('id')"})
    EXPECT_FALSE(is_table_name(bad)) << bad;
  // Server names need host, port and start code separated by commas, with a numeric port; anything
  // trailing after the start code is refused.
  EXPECT_TRUE(is_server_name("rs1.example,16020,1700000000000"));
  for (const char* bad : {"rs1", "rs1,16020", "rs1,port,1", "rs1,1,1');exit('"})
    EXPECT_FALSE(is_server_name(bad)) << bad;
  for (const char* ok : {"", "default", "ns_1"})
    EXPECT_TRUE(is_target_namespace(ok)) << ok;
  // The hbase namespace is refused as a target.
  for (const char* bad : {"hbase", "a b"})
    EXPECT_FALSE(is_target_namespace(bad)) << bad;
  // Any Hadoop filesystem's URI, as the cluster's own tools take it.
  for (const char* ok : {"/backup/x", "hdfs://nameservice1/hbase", "hdfs://nn:8020/a/b/", "/a/.hidden/b",
                         "viewfs://cluster/backup/x", "hdfs:///hbase", "s3a://bucket-1/p", "ftp://x/y"})
    EXPECT_TRUE(is_tool_path(ok)) << ok;
  // Refused: empty or relative paths, a leading dash, any . or .. step even inside a URI, and
  // whitespace or control characters. Also refused are a URI with nothing after its authority and
  // a scheme that is empty or starts with a digit.
  for (const char* bad : {"", "relative", "-Dx=y", "/a/../b", "/a/./b", "/..", "/a\nb", "hdfs://nn", "/a b",
                          "viewfs://c/a/../b", "viewfs://c/a\tb", "/x/../y://z/", "://x/y", "1fs://x/y",
                          "viewfs://c d/y"})
    EXPECT_FALSE(is_tool_path(bad)) << bad;
  // Account names may hold @ and dots but no whitespace or leading dash.
  for (const char* ok : {"hbase", "svc_backup@EXAMPLE.COM", "hadoop"})
    EXPECT_TRUE(is_account_name(ok)) << ok;
  for (const char* bad : {"", "-x", "a b", "a\tb", "a\n-chmod"})
    EXPECT_FALSE(is_account_name(bad)) << bad;
  EXPECT_TRUE(is_property_key("hbase.client.retries.number"));
  // An = would move the -D option's split, and a leading dash would make a separate option.
  EXPECT_FALSE(is_property_key("a=b"));
  EXPECT_FALSE(is_property_key("-x"));
  // is_secret_property decides which property values the shell client leaves out of its log.
  EXPECT_TRUE(is_secret_property("hbase.ssl.keystore.password"));
  EXPECT_FALSE(is_secret_property("hbase.client.retries.number"));

  EXPECT_EQ(ruby_quote("it's a \\ b"), "'it\\'s a \\\\ b'");
  // An empty namespace drops the namespace and colon from the reference.
  EXPECT_EQ(table_ref("", "t1"), "t1");
  EXPECT_EQ(table_ref("ns1", "t1"), "ns1:t1");
  // A line break is replaced by ?, turning a, newline, b into a?b.
  EXPECT_EQ(printable("a\nb"), "a?b");
}

}  // namespace
