#ifndef HOST_MTF_RESTORE_CALLBACK_H
#define HOST_MTF_RESTORE_CALLBACK_H

// What the backup-set reader asks of the file system it restores into. The
// factory's make is called once per reader thread, on that thread.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include <cstdint>
#include <string>

#include "host/mtf/callback_stat.h"
#include "host/mtf/file_writer.h"
#include "mtf_backup/mtf_error_code.h"

namespace MTF {

class IRestore_Callback {
public:
  virtual ~IRestore_Callback() {}

  virtual char directory_separator() const = 0;
  // Removes an entry that is not a directory; the reader never calls it for
  // a directory (a target may remove recursively).
  virtual bool unlink(const char* path) = 0;
  // Creates the directory and its missing parents.
  virtual bool mkdir_p(const char* path) = 0;
  virtual Error_Code symlink(const char* target, const char* path) = 0;
  virtual Error_Code link(const char* existing, const char* path) = 0;
  virtual Error_Code mknod(const char* path, const Callback_Stat& st) = 0;
  // Owner, group, permissions and times of the entry.
  virtual Error_Code set_stat(const char* path, const Callback_Stat& st) = 0;
  virtual Error_Code set_dir_time(const char* path, std::uint64_t ctime, std::uint64_t atime,
                                  std::uint64_t mtime) = 0;
  virtual Error_Code mktemp(const char* dir, std::string& path) = 0;
  virtual IFile_Writer_var make_file_writer() = 0;
  // Gives the complete file `from` the name `to` in the same directory,
  // where nothing stands: E_OK once `from` bears the name `to`; E_SKIP when
  // `to` is taken, with `from` and what stands at `to` left as they are;
  // E_FAILED (logged) otherwise. It never replaces anything: the reader
  // sets what stood aside first (set_aside), so that no step between
  // giving up a copy and the restored one taking its name can lose both.
  virtual Error_Code move(const char* from, const char* to) = 0;
  // Moves the file standing at `path` to the free name `aside` in the same
  // directory: E_OK once moved; E_SKIP when nothing stands at `path`;
  // E_FAILED (logged) for a directory at `path` (never moved) or a failure.
  virtual Error_Code set_aside(const char* path, const char* aside) = 0;
  // Whether a file (not a directory) stands at `path`: E_OK, E_SKIP when
  // nothing stands there, E_FAILED when something else does or the target
  // cannot tell. The reader gives up a copy it holds only when this says a
  // file bears the name.
  virtual Error_Code file_at(const char* path) = 0;
  // While deferred, a stop of the job does not cut the callback's calls
  // short: the reader defers it over the steps that give one file its name,
  // so that a stop between them never leaves the name without a copy.
  virtual void defer_stop(bool deferred) = 0;
  // Status of an existing entry: E_OK (filled), E_SKIP when there is none,
  // E_FAILED when the target cannot tell. The reader removes a non-directory
  // that stands where it restores only when this says E_OK.
  virtual Error_Code lstat(const char* path, Callback_Stat& st) = 0;
};

// Defaults for what a target does not support: symbolic and hard links and
// special files are skipped, temporary names refused, existing entries are
// not inspected (so the reader never removes anything), nothing is set
// aside, and a stop is never deferred.
class Restore_Callback_Base : public IRestore_Callback {
public:
  Error_Code symlink(const char* target, const char* path) override;
  Error_Code link(const char* existing, const char* path) override;
  Error_Code mknod(const char* path, const Callback_Stat& st) override;
  Error_Code mktemp(const char* dir, std::string& path) override;
  Error_Code lstat(const char* path, Callback_Stat& st) override;
  Error_Code set_aside(const char* path, const char* aside) override;
  Error_Code file_at(const char* path) override;
  void defer_stop(bool deferred) override;
};

typedef ACE_Refcounted_Auto_Ptr<IRestore_Callback, ACE_Thread_Mutex> IRestore_Callback_var;

class IRestore_Callback_Factory {
public:
  virtual ~IRestore_Callback_Factory() {}

  // A connected callback for the calling reader thread, or empty (the
  // restore then fails).
  virtual IRestore_Callback_var make() = 0;
};

typedef ACE_Refcounted_Auto_Ptr<IRestore_Callback_Factory, ACE_Thread_Mutex>
    IRestore_Callback_Factory_var;

}  // namespace MTF

#endif
