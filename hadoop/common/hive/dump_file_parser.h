#ifndef HADOOP_COMMON_HIVE_DUMP_FILE_PARSER_H
#define HADOOP_COMMON_HIVE_DUMP_FILE_PARSER_H

// Stream consumers of the Hive restore file writer. Dump_File_Parser cuts
// a byte stream into lines (a REPL DUMP "_files" list: one data-file URI per
// line) and hands each complete line to a callback; the last line of a
// stream without a final newline stays pending for the owner to read at
// close. Metadata_Handler keeps a whole "_metadata" file and gives it back
// with its "partitions" emptied.

#include <cstddef>
#include <functional>
#include <sstream>
#include <string>

namespace hive {

class Dump_File_Parser {
public:
  // Returns true to go on with the next line.
  typedef std::function<bool(const std::string& line)> Callback;

  Dump_File_Parser() { line_.reserve(4096); }

  void register_callback(Callback cb) { cb_ = std::move(cb); }
  // False when `data` is null or the callback refused a line (the rest of
  // the chunk is not looked at and the refused line stays pending).
  bool handle(const char* data, std::size_t size);
  const std::string& line() const { return line_; }
  void clear() { line_.clear(); }

private:
  std::string line_;
  Callback cb_;
};

class Metadata_Handler {
public:
  // False for null data.
  bool handle(const char* data, std::size_t size);
  void clear() { content_.str(std::string()); }
  // The collected JSON object with "partitions" set to an empty array, as
  // compact JSON text; false when the text is not a JSON object.
  bool clear_partitions(std::string& json) const;

private:
  std::ostringstream content_;
};

}  // namespace hive

#endif
