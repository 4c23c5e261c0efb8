/*
 * Descends from the pool directory one prefix component at a time with openat, holding only a
 * descriptor to the current level. Every later file operation is relative to that descriptor. Each
 * name passed to the file calls must pass is_one_component, so the call stays inside the opened
 * directory. sync flushes the directory itself, through a call tests can replace.
 */
#include "host/mtf/set_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ace/Log_Msg.h>

#include <cerrno>

namespace MTF {

namespace {

const int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A NUL ends the name the system sees ("..\0x" would be ".."): refused too.
bool is_one_component(const std::string& name)
{
  // For example, "a/b", "." and "" are refused, while "..x" and "a.b" pass.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

Set_Dir::~Set_Dir()
{
  if (fd_ >= 0)
    ::close(fd_);
}

bool Set_Dir::open(const std::string& pool_dir, const std::string& prefix, bool create)
{
  path_ = pool_dir;
  // The pool directory is opened without O_NOFOLLOW, so only the prefix components below it are
  // held to the no-link rule.
  fd_ = ::open(pool_dir.c_str(), DIR_FLAGS);
  if (fd_ < 0) {
    ACE_ERROR((LM_ERROR, "Failed to open storage pool directory '%s', errno=%d, %m\n",
               pool_dir.c_str(), errno));
    return false;
  }
  std::size_t start = 0;
  while (start < prefix.size()) {
    std::size_t end = prefix.find('/', start);
    if (end == std::string::npos)
      end = prefix.size();
    std::string part = prefix.substr(start, end - start);
    start = end + 1;
    // Leading, doubled or trailing slashes yield empty parts, which are skipped, so "/x//y/" opens
    // x, then y.
    if (part.empty())
      continue;
    if (!is_one_component(part)) {
      ACE_ERROR((LM_ERROR, "Refused backup set location '%s': it leaves the storage pool.\n",
                 prefix.c_str()));
      return false;
    }
    // EEXIST is accepted, so reopening an existing set with create succeeds; whether that entry is
    // a directory is settled by the openat below.
    if (create && ::mkdirat(fd_, part.c_str(), 0750) != 0 && errno != EEXIST) {
      ACE_ERROR((LM_ERROR, "Failed to create '%s/%s', errno=%d, %m\n", path_.c_str(),
                 part.c_str(), errno));
      return false;
    }
    int next = ::openat(fd_, part.c_str(), DIR_FLAGS | O_NOFOLLOW);
    if (next < 0) {
      ACE_ERROR((LM_ERROR, "Failed to open backup set directory '%s/%s', errno=%d, %m\n",
                 path_.c_str(), part.c_str(), errno));
      return false;
    }
    ::close(fd_);
    fd_ = next;
    path_ += "/" + part;
  }
  return true;
}

int Set_Dir::create_file(const std::string& name)
{
  if (!is_one_component(name)) {
    errno = EINVAL;
    return -1;
  }
  return ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
}

int Set_Dir::open_file(const std::string& name)
{
  if (!is_one_component(name)) {
    errno = EINVAL;
    return -1;
  }
  return ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

bool Set_Dir::publish(const std::string& from, const std::string& to)
{
  if (!is_one_component(from) || !is_one_component(to)) {
    errno = EINVAL;
    return false;
  }
  // linkat fails when `to` already exists, which is what keeps an existing name from being
  // replaced. The old name is removed only after the link is made.
  if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) != 0)
    return false;
  ::unlinkat(fd_, from.c_str(), 0);
  return true;
}

void Set_Dir::remove(const std::string& name)
{
  if (is_one_component(name))
    ::unlinkat(fd_, name.c_str(), 0);
}

std::int64_t Set_Dir::file_size(const std::string& name)
{
  struct stat st;
  // AT_SYMLINK_NOFOLLOW gives a link's own size, not the size of what it points to.
  if (!is_one_component(name) || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {

int (*directory_sync)(int fd) = nullptr;

}  // namespace

void Set_Dir::sync_call(int (*call)(int fd))
{
  directory_sync = call;
}

bool Set_Dir::sync()
{
  return (directory_sync != nullptr ? directory_sync(fd_) : ::fsync(fd_)) == 0;
}

}  // namespace MTF
