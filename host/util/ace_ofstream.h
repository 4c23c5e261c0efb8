#ifndef HOST_UTIL_ACE_OFSTREAM_H
#define HOST_UTIL_ACE_OFSTREAM_H

// A buffered output file opened with explicit open(2) flags and mode, so a
// caller that writes a file others must not read or replace can ask for
// exclusive creation, no link following and a private mode:
//
//   ACE_ofstream out(8192);
//   if (out.open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600, false) != 0) ...
//   out << "line" << '\n';
//   out.flush();
//   out.close();
//   out.remove();
//
// Writes that fail mark the stream bad (`good` false); later output is
// dropped.

#include <sys/types.h>

#include <cstddef>
#include <string>

class ACE_ofstream {
public:
  explicit ACE_ofstream(std::size_t buffer_size = 8192);
  ~ACE_ofstream();

  ACE_ofstream(const ACE_ofstream&) = delete;
  ACE_ofstream& operator=(const ACE_ofstream&) = delete;

  // Opens `path` with `flags` and `mode`; with `append` writes go to the
  // end of what the file holds. 0 on success, -1 with errno otherwise. An
  // open stream is closed first.
  int open(const char* path, int flags, mode_t mode, bool append);
  bool is_open() const { return fd_ >= 0; }
  bool good() const { return good_; }

  ACE_ofstream& write(const char* data, std::size_t length);
  ACE_ofstream& operator<<(const std::string& text) { return write(text.data(), text.size()); }
  ACE_ofstream& operator<<(const char* text);
  ACE_ofstream& operator<<(char c) { return write(&c, 1); }

  // Hands the buffered bytes to the file; false when that failed.
  bool flush();
  // Flushes and closes; 0, or -1 when a write or the close failed.
  int close();
  // Closes and deletes the file last opened; 0, or -1 with errno.
  int remove();

  const std::string& path() const { return path_; }

private:
  std::string buffer_;
  std::size_t capacity_;
  std::string path_;
  int fd_;
  bool good_;
};

#endif
