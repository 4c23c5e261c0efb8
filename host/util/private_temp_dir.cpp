/*
 * Creates a 0700 directory named prefix plus a fresh uuid and records each file path it hands out.
 * On remove or destruction it unlinks those files before removing the directory itself.
 */
#include "host/util/private_temp_dir.h"

#include <ace/Log_Msg.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/util/uuid.h"

Private_Temp_Dir::~Private_Temp_Dir() { remove(); }

bool Private_Temp_Dir::create(const std::string& prefix)
{
  remove();
  char uuid[33];
  if (!uuid_c_str(uuid)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to generate UUID for a private directory, errno=%d, %m.\n"), errno));
    return false;
  }
  std::string const path = prefix + uuid;
  // mkdir fails on an existing name, so a directory planted under the same name is never adopted.
  if (::mkdir(path.c_str(), 0700) != 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to create private directory %s, errno=%d, %m.\n"), path.c_str(), errno));
    return false;
  }
  path_ = path;
  return true;
}

std::string Private_Temp_Dir::file_path(const std::string& name)
{
  std::string path = path_ + "/" + name;
  files_.push_back(path);
  return path;
}

int Private_Temp_Dir::create_flags() { return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC; }

void Private_Temp_Dir::remove()
{
  for (const std::string& f : files_)
    ::unlink(f.c_str());
  files_.clear();
  // rmdir only removes an empty directory, which is why the remembered files are unlinked first.
  if (!path_.empty())
    ::rmdir(path_.c_str());
  path_.clear();
}
