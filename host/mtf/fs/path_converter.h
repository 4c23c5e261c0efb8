#ifndef HOST_MTF_FS_PATH_CONVERTER_H
#define HOST_MTF_FS_PATH_CONVERTER_H

// Restore path converters: the backup-set reader hands every entry's target
// path (the restore's target location joined with the path the entry had
// when it was backed up) to its converter, which may rewrite it in place or
// refuse the entry. Converters form chains; each runs its predecessor first.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include <cstdint>
#include <string>

#include "mtf_backup/mtf_error_code.h"

namespace MTF_FS {

enum PATH_CONVERTER_TYPE {
  PCT_NONE = 0,
  PCT_ERASE_INVALID_CHAR = 1,
  PCT_ESCAPE_INVALID_CHAR = 2,
  PCT_SKIP_INVALID_CHAR = 3,
  PCT_SKIP_TOO_LONG = 4,
  PCT_STRIP_COMPONENTS = 5,
  PCT_TRANSFORM = 6,
  // Existing-file policies (the last link of a chain).
  PCT_EXISTING_OVERWRITE = 7,
  PCT_EXISTING_SKIP = 8,
  PCT_EXISTING_NEWEST = 9,
  PCT_EXISTING_RENAME = 10
};

class IPath_Converter {
public:
  virtual ~IPath_Converter() {}

  // E_OK restores the entry under `path` (possibly rewritten), E_SKIP leaves
  // it out, E_FAILED fails the restore. `mtime` is the entry's backed-up
  // modification time in seconds; `dir` tells a directory.
  virtual MTF::Error_Code convert(std::string& path, std::int64_t mtime, bool dir) const = 0;
};

typedef ACE_Refcounted_Auto_Ptr<IPath_Converter, ACE_Thread_Mutex> IPath_Converter_var;

}  // namespace MTF_FS

#endif
