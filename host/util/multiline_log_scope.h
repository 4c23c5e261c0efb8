#ifndef HOST_UTIL_MULTILINE_LOG_SCOPE_H
#define HOST_UTIL_MULTILINE_LOG_SCOPE_H

// Marks what the calling thread logs while a scope lives as entries meant to
// span lines: the text log keeps their line breaks as continuation lines
// (text_log_message.h) where it escapes those of any other entry, and a
// servant's log channel carries the mark to its caller. Only text whose
// line breaks are the program's own (a stack trace) may be logged so.

class Multiline_Log_Scope {
public:
  // `spans_lines` false leaves the thread as it was (for a caller that
  // passes on a mark it was given).
  explicit Multiline_Log_Scope(bool spans_lines = true);
  ~Multiline_Log_Scope();

  Multiline_Log_Scope(const Multiline_Log_Scope&) = delete;
  Multiline_Log_Scope& operator=(const Multiline_Log_Scope&) = delete;

private:
  bool previous_;
};

// True while a Multiline_Log_Scope that marks lives on this thread.
bool log_entry_spans_lines();

#endif
