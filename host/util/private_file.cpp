/*
 * Refuses key files that are not regular or that grant any group or other permission bit, logging
 * the path and mode only, and reads accepted files whole into wiping storage. read_private_file
 * checks first, then reads in 4096-byte chunks and retries on EINTR. It replaces the caller's
 * content only when the whole read succeeded.
 */
#include "host/util/private_file.h"

#include <ace/Log_Msg.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool check_private_file(const std::string& path, const char* what)
{
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to read %s '%s', errno=%d, %m.\n", what, path.c_str(), errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    ACE_ERROR((LM_ERROR, "%N:%l Refusing %s '%s': not a regular file.\n", what, path.c_str()));
    return false;
  }
  // Any bit of 077 refuses the file: mode 0600 passes, while 0640 fails because of its group read
  // bit.
  if ((st.st_mode & 077) != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Refusing %s '%s': it holds keys and is open to group or others (mode %o).\n",
               what, path.c_str(), static_cast<unsigned>(st.st_mode & 0777)));
    return false;
  }
  return true;
}

bool read_private_file(const std::string& path, const char* what, secure_string& content)
{
  if (!check_private_file(path, what))
    return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to read %s '%s', errno=%d, %m.\n", what, path.c_str(), errno));
    return false;
  }
  secure_string data;
  char buf[4096];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      ACE_ERROR((LM_ERROR, "%N:%l Failed to read %s '%s', errno=%d, %m.\n", what, path.c_str(), errno));
      ok = false;
      break;
    }
    if (n == 0)
      break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  // The stack buffer held key bytes too, so it is wiped on both the success and the error path.
  secure_memset(buf, 0, sizeof buf);
  ::close(fd);
  if (ok)
    content.swap(data);
  return ok;
}
