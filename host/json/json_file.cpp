/*
 * Reads and writes whole files holding JSON documents at product-root paths. load_json reads with
 * read_whole_file and parses through loads_json. dump_json renders with JSON_Dump and writes
 * through replace_file, which writes a temporary file and renames it into place. Both log their
 * failures unless JSON_FILE_QUIET is set.
 */
#include "host/json/json_file.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/json/json_text.h"
#include "host/util/product_root.h"

namespace {

bool write_all(int fd, const std::string& text)
{
  const char* p = text.data();
  std::size_t left = text.size();
  // write may take fewer bytes than asked; the loop goes on from where it stopped and retries a
  // call interrupted by a signal.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the text to a fresh temporary beside `path` and renames it over
// `path`; on failure the temporary is removed and errno tells why.
bool replace_file(const std::string& path, const std::string& text, mode_t mode)
{
  std::string tmp = path + ".XXXXXX";
  // mkostemp replaces the XXXXXX with a unique name in the same directory, so the later rename
  // stays within one file system.
  int fd = ::mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0)
    return false;
  // fchmod sets the wanted permission bits, since mkostemp creates the file with mode 0600. fsync
  // runs before the rename so the data reaches storage before the name points to it.
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
  int saved = errno;
  // A close failure counts only when nothing failed before it, so saved keeps the first error.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = saved;
  }
  return ok;
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& content)
{
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      int saved = errno;
      ::close(fd);
      errno = saved;
      return false;
    }
    if (n == 0)
      break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // The text is built locally and swapped in only on success, so content stays untouched on
  // failure.
  content.swap(text);
  return true;
}

bool load_json(const std::string& given_path, json_spirit::Value& value, int flags)
{
  const std::string path = map_product_root(given_path);
  bool quiet = (flags & JSON_FILE_QUIET) != 0;
  std::string text;
  if (!read_whole_file(path, text)) {
    if (!quiet)
      ACE_ERROR((LM_ERROR, "Failed to read JSON file %C: %m\n", path.c_str()));
    return false;
  }
  if (!loads_json(text, value)) {
    if (!quiet)
      ACE_ERROR((LM_ERROR, "Failed to parse JSON file %C\n", path.c_str()));
    return false;
  }
  return true;
}

bool dump_json(const std::string& given_path, const json_spirit::Value& value, int flags, bool pretty, mode_t mode)
{
  const std::string path = map_product_root(given_path);
  JSON_Dump text(value, pretty);
  if (!text.ok()) {
    errno = EINVAL;  // nothing is written for a value without a text
  } else if (replace_file(path, text.str(), mode)) {
    return true;
  }
  if ((flags & JSON_FILE_QUIET) == 0)
    ACE_ERROR((LM_ERROR, "Failed to write JSON file %C: %m\n", path.c_str()));
  return false;
}
