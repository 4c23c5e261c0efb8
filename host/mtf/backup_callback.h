#ifndef HOST_MTF_BACKUP_CALLBACK_H
#define HOST_MTF_BACKUP_CALLBACK_H

// What the backup-set writer asks of the file system it backs up. The
// factory's make is called once per channel, on the channel's own thread;
// each callback then serves that channel alone.

#include <sys/types.h>

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/mtf/callback_stat.h"
#include "host/mtf/file_reader.h"
#include "lumo/directory_reader.h"

namespace MTF {

// One entry of a directory listing with the status `lstat` gives it.
struct Listed_Entry {
  std::string name;  // last component
  Callback_Stat st;
};

class IBackup_Callback {
public:
  virtual ~IBackup_Callback() {}

  virtual char directory_separator() const = 0;
  // Status of the path itself (links are not followed); false when it
  // cannot be had.
  virtual bool lstat(const char* path, Callback_Stat& st) = 0;
  // Target of a symbolic link into buf (not terminated); its length or -1.
  virtual ssize_t readlink(const char* path, char* buf, std::size_t size) = 0;
  // A reader for one file at a time; empty on failure.
  virtual IFile_Reader_var make_file_reader() = 0;
  // Appends the entries of a directory (last components only).
  virtual bool read_dirs(const char* path, Directory_Entry_List& entries) = 0;
  // True for a file system whose listing carries each entry's whole status
  // (owner and group included): the walk then lists a directory with
  // `read_dir_stats`, one call, instead of `read_dirs` and an `lstat` per
  // entry.
  virtual bool lists_with_status() const { return false; }
  // Appends the entries of a directory (last components) with the status
  // `lstat` would give each. Only called when `lists_with_status`.
  virtual bool read_dir_stats(const char* path, std::vector<Listed_Entry>& entries)
  {
    (void)path;
    (void)entries;
    return false;
  }
};

typedef ACE_Refcounted_Auto_Ptr<IBackup_Callback, ACE_Thread_Mutex> IBackup_Callback_var;

class IBackup_Callback_Factory {
public:
  virtual ~IBackup_Callback_Factory() {}

  // A connected callback for the calling channel, or empty when the channel
  // cannot be served (the run then fails).
  virtual IBackup_Callback_var make() = 0;
};

typedef ACE_Refcounted_Auto_Ptr<IBackup_Callback_Factory, ACE_Thread_Mutex>
    IBackup_Callback_Factory_var;

}  // namespace MTF

#endif
