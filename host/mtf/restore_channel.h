#ifndef HOST_MTF_RESTORE_CHANNEL_H
#define HOST_MTF_RESTORE_CHANNEL_H

// One channel of a backup set as the reader restores it: its catalog is read
// record by record (never held whole) in three passes, each started by the
// reader only after every channel finished the one before:
//  1. directories and files: directories are made; each file is read once,
//     written under an unfinished name beside its target
//     (unfinished_name.h) and checked against its XXH3-64 as it is written,
//     given its owner, mode and times, and only then takes its name: what
//     stood there is set aside under a hidden name (unfinished_name.h) and
//     given up once the restored copy bears the name, never for a file
//     that failed; a run that stops or fails removes its unfinished files,
//     a killed one leaves at worst both copies under hidden names;
//  2. symbolic links, so no restored data is ever written through one;
//  3. directory attributes (owner, mode, times), once nothing changes inside
//     the directories any more: those of the selected directories, and those
//     of the unselected ones that this run made to hold a selected entry.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/mtf/file_chunks.h"
#include "host/mtf/format/headers.h"
#include "host/mtf/fs/path_converter.h"
#include "host/mtf/log_callback.h"
#include "host/mtf/made_dirs.h"
#include "host/mtf/restore_callback.h"
#include "host/mtf/restore_selection.h"
#include "host/mtf/run_control.h"
#include "host/mtf/set_dir.h"

namespace MTF {

namespace format {
struct Catalog_Entry;
class Chunk_Reader;
class In_File;
}  // namespace format

// What every channel of one restore shares.
struct Restore_Plan {
  std::string location;  // normalized target location
  Restore_Selection selection;
  const MTF_FS::IPath_Converter* converter = nullptr;
  // Where the channels' helper threads log besides the process log.
  Log_Callback_var log_callback;
  // Converters are called by one thread at a time.
  mutable std::mutex convert_mutex;
  // Directories this run made where nothing stood.
  mutable Made_Dirs made_dirs{Made_Dirs::LOOKUP_CACHE_DIRS};
  // Of those, the ones a selective restore made only to hold what it
  // selected: the set's own entries for them are not selected, yet their
  // backed-up owner, mode and times are theirs, not the callback's defaults.
  // Every one is kept: one forgotten would keep the servant's owner and an
  // open mode.
  mutable Made_Dirs made_ancestors{Made_Dirs::UNBOUNDED};
  // This run's part of every unfinished name (unfinished_name.h).
  std::string run_tag;
};

class Restore_Channel {
public:
  enum Pass { PASS_DATA = 1, PASS_LINKS = 2, PASS_DIR_TIMES = 3 };

  Restore_Channel(const Restore_Plan& plan, Set_Dir& dir, Run_Control& ctl,
                  const std::string& cat_name, const std::string& data_name,
                  const format::Catalog_Info& info);

  // One pass over the catalog with the calling thread's callback.
  bool run(Pass pass, IRestore_Callback& cb);

private:
  enum Target_Result { TARGET_OK, TARGET_SKIP, TARGET_FAILED };
  // What stands at a target path, as far as the callback can tell.
  enum Place { PLACE_EMPTY, PLACE_DIR, PLACE_TAKEN, PLACE_UNKNOWN };

  Target_Result target_of(const format::Catalog_Entry& e, std::string& target);
  Place probe_place(IRestore_Callback& cb, const std::string& target);
  bool make_room(IRestore_Callback& cb, const std::string& target, Place place, bool for_dir);
  // Before `dir` is made with its missing ancestors in a selective restore:
  // notes those of them that stand nowhere yet (made_ancestors).
  void note_missing_dirs(IRestore_Callback& cb, const std::string& dir);
  bool restore_dir(IRestore_Callback& cb, const format::Catalog_Entry& e);
  bool restore_file(IRestore_Callback& cb, const format::Catalog_Entry& e);
  // Writes the file under `unfinished`, checks it and gives it its
  // attributes; whatever fails, no part of it is left there.
  bool write_unfinished(IRestore_Callback& cb, const format::Catalog_Entry& e,
                        const std::string& unfinished, const std::string& target);
  // How one attempt to give a restored file its name ended.
  enum Placing { PLACED, NAME_TAKEN, PLACING_FAILED };
  // Gives the complete file its name `target`; `replace` when the policy
  // accepted giving up what stood there. A stop is honoured before the
  // first step, never between them. Where another run took the name
  // meanwhile, the converters decide again as for any taken name: the file
  // replaces it (a bounded number of times), goes beside it (once), or is
  // dropped as a skip.
  bool put_in_place(IRestore_Callback& cb, const format::Catalog_Entry& e,
                    const std::string& unfinished, const std::string& target, bool replace);
  // One attempt at `name`. With `replace`, what stands there is first set
  // aside under a hidden name, given up only once the restored copy bears
  // the name, and put back if the move fails; so at every moment one whole
  // copy bears the name or lies under a hidden one. NAME_TAKEN keeps the
  // unfinished file for the next decision.
  Placing take_name(IRestore_Callback& cb, const std::string& unfinished, const std::string& name,
                    bool replace);
  // After the restored copy failed to take `name`: puts back what was set
  // aside as `aside` (none: empty) and gives up the restored copy once a
  // file bears the name; whatever cannot be confirmed so is kept. Logs the
  // outcome once.
  void undo_failed_move(IRestore_Callback& cb, const std::string& unfinished, const std::string& name,
                        const std::string& aside);
  // Reads the file's chunks, decodes them, writes each as it comes and
  // checks the whole against the catalog.
  bool copy_data(const format::Catalog_Entry& e, IFile_Writer& writer, const std::string& target);
  // The chunk loops of copy_data: each chunk read into the raw buffer on
  // this thread, or read one ahead on another while this one writes. False
  // for a failed write or a stop; `end` says how the chunks ended.
  bool copy_inline(File_Chunks& source, IFile_Writer& writer, const std::string& target,
                   File_Chunks::Next& end);
  bool copy_overlapped(File_Chunks& source, IFile_Writer& writer, const std::string& target,
                       File_Chunks::Next& end);
  bool write_raw(IFile_Writer& writer, const char* data, std::uint32_t length,
                 const std::string& target);
  bool restore_link(IRestore_Callback& cb, const format::Catalog_Entry& e);
  // Owner, mode and times of a directory, once everything inside it was
  // restored: a mode that keeps its owner out (0555) must not stop the
  // directory's own entries from being written.
  void restore_dir_attrs(IRestore_Callback& cb, const format::Catalog_Entry& e);
  // The same for an unselected directory entry, when this run made its
  // target to hold a selected entry; an existing directory is left as it is.
  void restore_made_ancestor_attrs(IRestore_Callback& cb, const format::Catalog_Entry& e);
  void apply_dir_attrs(IRestore_Callback& cb, const std::string& target,
                       const format::Catalog_Entry& e);

  const Restore_Plan& plan_;
  Set_Dir& dir_;
  Run_Control& ctl_;
  std::string cat_name_;
  std::string data_name_;
  format::Catalog_Info info_;
  format::In_File* data_;
  format::Chunk_Reader* chunks_;
  std::unique_ptr<char[]> raw_;
  // The second chunk buffer of an overlapped copy, made at the first.
  std::unique_ptr<char[]> second_raw_;
  std::string last_parent_;
};

}  // namespace MTF

#endif
