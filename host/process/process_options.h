#ifndef HOST_PROCESS_PROCESS_OPTIONS_H
#define HOST_PROCESS_PROCESS_OPTIONS_H

// What one child program is run with. There is no shell anywhere on this
// road: the arguments reach the program exactly as given, so a name taken
// from a request can never become a second command, and the environment is
// exactly what the caller put here (nothing is inherited), so a child never
// sees a variable that another request left in this process.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lumo/secure_allocator.h"

class Process_Options {
public:
  // argv[0] is the program and must be an absolute path: a relative one
  // would be looked up in whatever directory or PATH the process has.
  void add_arg(const std::string& arg);
  // An argument that must not appear in log lines (a password, a token):
  // it reaches the child unchanged, but the logged command shows "***".
  void add_secret_arg(const std::string& arg);
  const std::vector<std::string>& argv() const { return argv_; }

  // Sets NAME=value in the child's environment, replacing an earlier value.
  // False, and nothing set, for an empty name or one holding '=' or NUL.
  bool setenv(const std::string& name, const std::string& value);
  // The value set for `name`, or null.
  const std::string* getenv(const std::string& name) const;
  // "NAME=value" entries in the order first set.
  std::vector<std::string> env() const;

  // Written to the child's standard input, which is then closed; an empty
  // text closes it at once.
  void stdin_text(const std::string& text) { stdin_text_ = text; }
  const std::string& stdin_text() const { return stdin_text_; }

  // A text the child reads as a file it is told the name of, without the
  // text ever lying on a disk or in an argument (a password for a program
  // that takes only a password file): run_process hands it over on a pipe
  // as the child's descriptor 3, which the child opens as PASSED_TEXT_PATH.
  // It is never logged.
  static const char PASSED_TEXT_PATH[];
  void passed_text(const secure_string& text);
  // The text set, or null when none was.
  const secure_string* passed_text() const { return has_passed_text_ ? &passed_text_ : nullptr; }

  // Seconds after which the child is ended (SIGTERM, then SIGKILL when it
  // lingers); 0, the default, means no bound: a replication dump or a
  // snapshot export may rightly run for hours.
  void time_limit(unsigned seconds) { time_limit_ = seconds; }
  unsigned time_limit() const { return time_limit_; }

  // Asked about every STOP_POLL_MS while the child runs, on the calling
  // thread; once it answers true the child's group is ended as on the time
  // limit (SIGTERM, then SIGKILL when it lingers). Empty, the default: the
  // child runs until it ends or its time limit passes.
  static constexpr int STOP_POLL_MS = 100;
  void stop_when(std::function<bool()> stop) { stop_when_ = std::move(stop); }
  const std::function<bool()>& stop_when() const { return stop_when_; }

  // The child's working directory; empty keeps the caller's.
  void working_directory(const std::string& dir) { working_directory_ = dir; }
  const std::string& working_directory() const { return working_directory_; }

  // The command for a log line: arguments quoted where they hold blanks or
  // quotes, secrets replaced.
  std::string command_for_log() const;

private:
  std::vector<std::string> argv_;
  std::vector<bool> secret_;
  std::vector<std::pair<std::string, std::string>> env_;
  std::string stdin_text_;
  secure_string passed_text_;
  bool has_passed_text_ = false;
  unsigned time_limit_ = 0;
  std::function<bool()> stop_when_;
  std::string working_directory_;
};

#endif
