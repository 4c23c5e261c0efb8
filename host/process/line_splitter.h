#ifndef HOST_PROCESS_LINE_SPLITTER_H
#define HOST_PROCESS_LINE_SPLITTER_H

// Cuts a byte stream that arrives in arbitrary pieces into lines (without
// their '\n'). A line longer than the bound is handed over in pieces of the
// bound, so memory never grows with what a program prints between newlines.

#include <cstddef>
#include <string>

class Line_Splitter {
public:
  explicit Line_Splitter(std::size_t max_line) : max_line_(max_line == 0 ? 1 : max_line) {}

  template <class On_Line>
  void feed(const char* data, std::size_t length, On_Line&& on_line)
  {
    for (std::size_t i = 0; i < length; ++i) {
      if (data[i] == '\n') {
        on_line(pending_.data(), pending_.size());
        pending_.clear();
        continue;
      }
      pending_ += data[i];
      if (pending_.size() == max_line_) {
        on_line(pending_.data(), pending_.size());
        pending_.clear();
      }
    }
  }

  // Hands over a last line that had no newline.
  template <class On_Line>
  void finish(On_Line&& on_line)
  {
    if (!pending_.empty())
      on_line(pending_.data(), pending_.size());
    pending_.clear();
  }

private:
  std::size_t max_line_;
  std::string pending_;
};

#endif
