#ifndef MTF_BACKUP_MTF_ERROR_CODE_H
#define MTF_BACKUP_MTF_ERROR_CODE_H

namespace MTF {

// Result of the callbacks, file readers, file writers and path converters
// that the backup-set writer and reader call.
enum Error_Code {
  E_FAILED = -1,  // the run fails
  E_OK = 0,
  E_SKIP = 1      // the item is left out; the run goes on
};

}  // namespace MTF

#endif
