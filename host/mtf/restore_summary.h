#ifndef HOST_MTF_RESTORE_SUMMARY_H
#define HOST_MTF_RESTORE_SUMMARY_H

#include "mtf_backup/mtf_cat_summary.h"

namespace MTF {

// A restore run of the backup-set reader, as its owner sees it. The summary
// counts what the run restores (the selected part of the set); it is fixed
// once the set's catalogs have been read and stays readable after the run.
class IRestore {
public:
  virtual ~IRestore() {}

  virtual const Cat_Summary& summary() const = 0;
};

}  // namespace MTF

#endif
