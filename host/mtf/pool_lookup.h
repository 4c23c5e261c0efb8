#ifndef HOST_MTF_POOL_LOOKUP_H
#define HOST_MTF_POOL_LOOKUP_H

// Where the backup-set writer and reader find a storage pool by its uuid.
// By default the backup server is asked (get_pool_info, with the server and
// key this process was given: the host settings, or a servant request's
// "env"). A process that knows its pools otherwise (a test, a benchmark)
// installs its own lookup.

#include <functional>
#include <string>

#include "backup_set/pool_info.h"

namespace MTF {

typedef std::function<bool(const std::string& pool_uuid, const std::string& device_uuid,
                           Pool_Info& info)>
    Pool_Lookup;

// Replaces the process-wide lookup; an empty function puts the backup
// server back. Not for use while a run is looking a pool up.
void set_pool_lookup(Pool_Lookup lookup);

// Fills `info`; false (logged) when the pool is unknown.
bool lookup_pool(const std::string& pool_uuid, const std::string& device_uuid, Pool_Info& info);

// The local directory of a pool url, %XX decoded: "file:///DIR" or
// "file://localhost/DIR"; and, since every storage node of this host keeps
// its pools in local directories, "SCHEME://NODE/DIR" for the storage
// schemes mtf, v5t and lanfree (each also with a trailing 's'). False for
// any other url, a relative path or an encoded NUL.
bool pool_url_to_dir(const std::string& url, std::string& dir);

}  // namespace MTF

#endif
