#ifndef TESTING_LOCALFS_LOCAL_BACKUP_CALLBACK_H
#define TESTING_LOCALFS_LOCAL_BACKUP_CALLBACK_H

// The backup-set writer's callbacks over the local file system: paths are
// local paths, status and listings come from lstat and readdir, file data
// from read(2). Fault switches make chosen files fail or drop out.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "host/mtf/backup_callback.h"
#include "testing/localfs/local_stats.h"
#include "testing/localfs/stop_during.h"

namespace localfs {

struct Backup_Faults {
  // make answers empty from this call on (1 = the first call); 0 never.
  int empty_make_from = 0;
  // Files (by path) whose open answers E_SKIP, or E_FAILED.
  std::set<std::string> skip_open;
  std::set<std::string> fail_open;
  // Files whose reads answer E_SKIP (gone) or E_FAILED once this many bytes
  // were delivered.
  std::set<std::string> skip_mid_read;
  std::set<std::string> fail_mid_read;
  std::uint64_t mid_read_after = 1;
  // Files whose close answers E_FAILED.
  std::set<std::string> fail_close;
  // At most this many bytes per read (0: fill the buffer).
  std::uint32_t max_read = 0;
  // The listing carries each entry's status (read_dir_stats), as an HDFS
  // listing does.
  bool lists_with_status = false;
  // The job's stop, arriving during a reader's open, read or close.
  Stop_During stop;
};

class Local_Backup_Callback_Factory : public MTF::IBackup_Callback_Factory {
public:
  explicit Local_Backup_Callback_Factory(const Backup_Faults& faults = Backup_Faults());

  MTF::IBackup_Callback_var make() override;

  const std::shared_ptr<Local_Stats>& stats() const { return stats_; }

private:
  std::shared_ptr<const Backup_Faults> faults_;
  std::shared_ptr<Local_Stats> stats_;
};

}  // namespace localfs

#endif
