// What the callback bases do for operations a target does not override.

#include <ace/Log_Msg.h>

#include "host/mtf/file_writer.h"
#include "host/mtf/restore_callback.h"

namespace MTF {

Error_Code File_Writer_Base::open_as(const char* path, const char*, std::uint64_t size)
{
  return open(path, size);
}

Error_Code File_Writer_Base::seek(std::int64_t)
{
  return E_FAILED;
}

Error_Code File_Writer_Base::truncate(std::uint64_t)
{
  return E_FAILED;
}

Error_Code Restore_Callback_Base::symlink(const char*, const char* path)
{
  ACE_DEBUG((LM_WARNING, "Skip symbolic link '%s': the target keeps none.\n", path));
  return E_SKIP;
}

Error_Code Restore_Callback_Base::link(const char*, const char* path)
{
  ACE_DEBUG((LM_WARNING, "Skip hard link '%s': the target keeps none.\n", path));
  return E_SKIP;
}

Error_Code Restore_Callback_Base::mknod(const char* path, const Callback_Stat&)
{
  ACE_DEBUG((LM_WARNING, "Skip special file '%s': the target keeps none.\n", path));
  return E_SKIP;
}

Error_Code Restore_Callback_Base::mktemp(const char*, std::string&)
{
  return E_FAILED;
}

Error_Code Restore_Callback_Base::lstat(const char*, Callback_Stat&)
{
  return E_FAILED;
}

Error_Code Restore_Callback_Base::set_aside(const char*, const char*)
{
  return E_SKIP;
}

Error_Code Restore_Callback_Base::file_at(const char*)
{
  return E_FAILED;
}

void Restore_Callback_Base::defer_stop(bool) {}

}  // namespace MTF
