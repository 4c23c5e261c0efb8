#ifndef HOST_MTF_UNFINISHED_NAME_H
#define HOST_MTF_UNFINISHED_NAME_H

// The names a restore works under beside its targets.
//
// The name a restored file is written under until it is complete, checked
// and given its attributes; only then does it take its own name, so a run
// that stops, fails or dies never leaves part of a file under a name a user
// or a later run would take for a restored one, nor gives up the copy that
// stood there. The name
//  - lies in the target's own directory (its permissions, quotas and
//    encryption zone are the target's), so taking the final name is a
//    rename within one directory;
//  - starts with '.', so readers of the directory that pass over hidden
//    files (Hive, MapReduce) do not read it while the restore runs;
//  - says it is an unfinished restore, and carries the run's tag and the
//    channel, so no two runs or channels ever write the same one;
//  - keeps as much of the target's name as fits HDFS's 255-byte component
//    limit, cut at a UTF-8 character boundary.

#include <cstdint>
#include <string>

namespace MTF {

// A fresh tag for one restore run: 16 hexadecimal digits from the system's
// random source.
std::string make_run_tag();

// The unfinished name of `target` ("dir/name") for the run `run_tag` and
// its channel `channel`: "dir/.<name>.unfinished-restore-<tag>-<channel>",
// the name part shortened so the component stays within 255 bytes.
std::string unfinished_name(const std::string& target, const std::string& run_tag,
                            std::uint32_t channel);

// The name the copy that stood at `target` is moved to while the restored
// copy takes its place, when the target's rename replaces nothing: it is
// given up only once the restored copy bears the name, and put back if that
// fails. Formed and bounded as the unfinished name:
// "dir/.<name>.replaced-restore-<tag>-<channel>".
std::string set_aside_name(const std::string& target, const std::string& run_tag,
                           std::uint32_t channel);

}  // namespace MTF

#endif
