#ifndef HOST_UTIL_TEXT_LOG_MESSAGE_H
#define HOST_UTIL_TEXT_LOG_MESSAGE_H

// How one message shows in the text log, where every entry is a line that
// starts with its own time and priority. Messages carry values from outside
// (requests, definitions, peers' replies, tools' output): a raw newline in
// one would begin what reads as an entry of its own, and an escape sequence
// would reach the operator's terminal. So each control character (C0 and
// DEL) inside a message is written in a visible form: "\n", "\r", "\t", and
// "\xHH" (lower-case hex) for the others. A backslash stays as it is: it
// cannot begin a line.
//
// The message's own line end (its trailing newlines) is dropped and the
// text ends with exactly one newline, so the next entry starts a line.
//
// A message meant to span lines (an internal check's stack trace) keeps its
// line breaks instead, each following line starting with
// TEXT_LOG_CONTINUATION, so that it can never pass for an entry of its own;
// its other control characters are escaped as above.

#include <string>

// What begins each continuation line of an entry that spans lines.
extern const char TEXT_LOG_CONTINUATION[];

// `message` (null: empty) in its text-log form, newline included.
std::string text_log_message(const char* message, bool spans_lines);

#endif
