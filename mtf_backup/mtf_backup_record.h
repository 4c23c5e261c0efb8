#ifndef MTF_BACKUP_MTF_BACKUP_RECORD_H
#define MTF_BACKUP_MTF_BACKUP_RECORD_H

#include "mtf_backup/mtf_cat_summary.h"

namespace MTF {

// What a finished backup run of the writer leaves: the catalog summary of
// the whole set (every channel added up).
class Backup {
public:
  const Cat_Summary& summary() const { return summary_; }
  Cat_Summary& summary() { return summary_; }

private:
  Cat_Summary summary_;
};

}  // namespace MTF

#endif
