#ifndef HOST_MTF_POOL_LOOKUP_H
#define HOST_MTF_POOL_LOOKUP_H

// Where the backup-set writer and reader find a storage pool by its uuid.
// By default the pool table "/etc/opt/kelvora/vantrel3/storage_pools.json"
// (under VANTREL3_ROOT when set) is read:
//   {"pools": [{"uuid": "...", "name": "...", "url": "file:///srv/pool"}]}
// A process that learns its pools elsewhere (from the backup server) installs
// its own lookup.

#include <functional>
#include <string>

#include "backup_set/pool_info.h"

namespace MTF {

typedef std::function<bool(const std::string& pool_uuid, const std::string& device_uuid,
                           Pool_Info& info)>
    Pool_Lookup;

// Replaces the process-wide lookup; an empty function puts the pool table
// back. Not for use while a run is looking a pool up.
void set_pool_lookup(Pool_Lookup lookup);

// Fills `info`; false (logged) when the pool is unknown.
bool lookup_pool(const std::string& pool_uuid, const std::string& device_uuid, Pool_Info& info);

// The pool table's path.
std::string pool_table_path();

// The local directory of a "file://" pool url: "file:///DIR" or
// "file://localhost/DIR", %XX decoded. False for any other url, a relative
// path or an encoded NUL.
bool pool_url_to_dir(const std::string& url, std::string& dir);

}  // namespace MTF

#endif
