/*
 * Converts lstat results to the callback form. Owner and group become names through the reentrant
 * password and group lookups.
 */
#include "testing/localfs/local_status.h"

#include <grp.h>
#include <pwd.h>

#include <string>
#include <vector>

namespace localfs {

namespace {

std::string user_name(uid_t uid)
{
  std::vector<char> buf(4096);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return pw.pw_name;
  // Example: uid 1234 with no password entry gives "1234".
  return std::to_string(uid);
}

std::string group_name(gid_t gid)
{
  std::vector<char> buf(4096);
  struct group gr;
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return gr.gr_name;
  return std::to_string(gid);
}

}  // namespace

void to_callback_stat(const struct stat& st, MTF::Callback_Stat& out)
{
  // Reset first so that fields not set here keep their defaults; times are whole seconds.
  out.reset();
  out.gid = st.st_gid;
  out.uid = st.st_uid;
  out.mode = st.st_mode;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.nlink = st.st_nlink;
  out.rdev = st.st_rdev;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.blksize = static_cast<std::uint64_t>(st.st_blksize);
  out.blocks = static_cast<std::uint64_t>(st.st_blocks);
  out.atime = static_cast<std::uint64_t>(st.st_atime);
  out.mtime = static_cast<std::uint64_t>(st.st_mtime);
  out.ctime = static_cast<std::uint64_t>(st.st_ctime);
  out.owner = user_name(st.st_uid);
  out.group = group_name(st.st_gid);
}

}  // namespace localfs
