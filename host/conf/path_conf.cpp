/*
 * Builds one path from an expanded prefix, an optional subdirectory and an optional file name. It
 * can create the directory part first.
 */
#include "host/conf/path_conf.h"

#include <ace/Log_Msg.h>

#include <cerrno>

#include "host/util/mkdir_p.h"
#include "host/util/path_join.h"
#include "lumo/path.h"

Path_Conf::Path_Conf(String_Arg prefix, String_Arg subdir, bool create, String_Arg file,
                     mode_t mode)
{
  build(prefix, subdir, create, file, mode);
}

Path_Conf::Path_Conf(String_Arg prefix, bool create, String_Arg file, mode_t mode)
{
  build(prefix, nullptr, create, file, mode);
}

void Path_Conf::build(String_Arg prefix, String_Arg subdir, bool create, String_Arg file,
                      mode_t mode)
{
  // Only the prefix is expanded: subdirectories and file names come from
  // records and requests and are taken literally.
  prefix_ = lumo::Path(prefix, '/', true).str();
  // The subdirectory is joined before mkdir_p, so the directory that gets created includes it.
  path_join(prefix_, subdir.c_str(), '/');
  if (create && mkdir_p(prefix_, mode) != 0) {
    ACE_ERROR((LM_ERROR, "Failed to create directory '%s', errno=%d, %m\n", prefix_.c_str(), errno));
  }
  // The file name is joined after the mkdir_p, so it is never created as a directory.
  path_join(prefix_, file.c_str(), '/');
}

Path_Conf& Path_Conf::append(String_Arg component)
{
  path_join(prefix_, component.c_str(), '/');
  return *this;
}
