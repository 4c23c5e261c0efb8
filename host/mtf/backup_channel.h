#ifndef HOST_MTF_BACKUP_CHANNEL_H
#define HOST_MTF_BACKUP_CHANNEL_H

// One channel of the backup-set writer, run on its own thread. The first
// channel walks the whole source tree once, with its own callback, and
// spools each entry to a file in the set directory for its channel: a file
// to the channel with the fewest bytes planned so far, anything else to the
// one its path hashes to (memory does not grow with the number of entries);
// every channel then stores the data of its spooled entries chunk by chunk
// through one fixed buffer, with its own callback.

#include <cstdint>
#include <string>
#include <vector>

#include "host/mtf/backup_callback.h"
#include "host/mtf/filter.h"
#include "host/mtf/format/catalog_record.h"
#include "host/mtf/format/summary.h"
#include "host/mtf/log_callback.h"
#include "host/mtf/run_control.h"
#include "host/mtf/set_dir.h"
#include "host/mtf/walk_handoff.h"
#include "mtf_backup/mtf_buffer.h"
#include "mtf_backup/mtf_cat_summary.h"

namespace MTF {

namespace format {
class Chunk_Writer;
class Out_File;
class Record_Writer;
}  // namespace format

// What every channel of one run shares, read only.
struct Backup_Plan {
  std::vector<std::string> sources;
  const IFilter* filter = nullptr;
  std::uint16_t compression = 0;  // resolved: none, lzop or zstd
  int compression_level = 0;
  std::uint32_t chunk_size = 0;
  std::uint32_t seq = 0;  // of the new set
  std::uint32_t channel_count = 1;
  std::string base;      // base of the file names
  std::string set_uuid;
  Log_Callback_var log_callback;
};

class Backup_Channel {
public:
  // `part` 0..channel_count-1; the channel's files carry its index.
  Backup_Channel(const Backup_Plan& plan, std::uint32_t part, Set_Dir& dir, Run_Control& ctl,
                 IBackup_Callback_Factory& factory, Walk_Handoff& handoff);

  // The thread's work; failures are recorded in the run control.
  void run();

  bool ok() const { return ok_; }
  const MTF_CAT_SUMMARY& summary() const { return summary_; }
  std::uint64_t storage_size() const { return storage_size_; }
  // Names while the run lasts, and once it succeeded.
  const std::string& data_part() const { return data_part_; }
  const std::string& cat_part() const { return cat_part_; }
  const std::string& data_name() const { return data_name_; }
  const std::string& cat_name() const { return cat_name_; }

private:
  enum Store_Result { STORED, SKIPPED, FAILED };

  struct Spools;

  // The channel an entry is spooled to: a file to the one with the least
  // planned work so far, anything else to the one its path hashes to.
  std::uint32_t part_of(const std::string& path, bool is_file,
                        const std::vector<Planned_Work>& planned) const;
  bool walk(std::vector<Planned_Work>& planned);
  bool walk_tree(const std::string& root, Spools& spools);
  // The entries of `dir` in name order, each with its status when the
  // callback lists with status (otherwise only its type bits).
  bool list_dir(const std::string& dir, std::vector<Listed_Entry>& listed);
  bool spool_entry(const std::string& path, const Callback_Stat& st, Spools& spools);
  void remove_peer_spools();
  bool store();
  Store_Result store_file(format::Catalog_Entry& e, format::Out_File& data,
                          format::Chunk_Writer& chunks, Buffer& buf);
  bool write_catalog_header(format::Out_File& cat, const format::Record_Writer& records,
                            std::uint64_t data_size);

  const Backup_Plan& plan_;
  std::uint32_t part_;
  std::uint32_t index_;
  Set_Dir& dir_;
  Run_Control& ctl_;
  IBackup_Callback_Factory& factory_;
  Walk_Handoff& handoff_;
  IBackup_Callback_var cb_;
  char sep_;
  std::string data_name_;
  std::string cat_name_;
  std::string data_part_;
  std::string cat_part_;
  std::string spool_name_;
  format::Summary_Counts counts_;
  MTF_CAT_SUMMARY summary_;
  std::uint64_t storage_size_;
  bool ok_;
  Planned_Work planned_;
};

}  // namespace MTF

#endif
