#ifndef HADOOP_SERVANT_REQUEST_CHECKS_H
#define HADOOP_SERVANT_REQUEST_CHECKS_H

// What every servant handler checks of its params the same way. Each check
// throws std::invalid_argument naming the key and the fault, so that the
// handler's own reading guard logs it and answers its "Invalid params."
// before anything is changed. The NameNode record's ports and
// authentication name are checked where it is read
// (hadoop/common/cluster_info.h); the optional keys' kinds and the storage
// client's options, which the job side reads too, in
// hadoop/common/storage_options.h.

#include <cstdint>
#include <string>

#include "hadoop/common/storage_options.h"
#include "host/json/value.h"

// No string anywhere in `params` (keys included) holds a NUL: names and
// paths go on as C strings, which a NUL would cut short into another name.
void check_no_nul(const json_spirit::Value& params);
void check_no_nul(const json_spirit::Object& params);

// "existing_policy" as a restore reads it: overwrite (7), skip (8), newest
// (9) or rename (10).
std::uint32_t checked_existing_policy(std::uint64_t policy);

// A path of the cluster with no "." or ".." segment: such a path names
// another directory than it reads as ("/data/.." is "/"), and what is
// recorded under it cannot be restored.
void check_path_segments(const char* key, const std::string& path);

// A restore's target: empty (every entry back to its own place) or an
// absolute path. A relative one would land below the home directory of
// whoever the connection runs as, which is nowhere the operator named.
void check_target_location(const char* key, const std::string& path);

// No control character (U+0000..U+001F, U+007F) in `text`: it becomes a
// name on the cluster.
void check_no_control_chars(const char* key, const std::string& text);

#endif
