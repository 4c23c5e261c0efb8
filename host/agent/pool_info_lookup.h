#ifndef HOST_AGENT_POOL_INFO_LOOKUP_H
#define HOST_AGENT_POOL_INFO_LOOKUP_H

// A storage pool as the backup server describes it (JSON-RPC "pool.query"):
// uuid, name, host_uuid, url, multidevice and cipher. Every process that
// writes or reads backup sets learns its pools here; there is no local pool
// table.

#include <string>

#include "backup_set/pool_info.h"
#include "host/json/value.h"

// Fills `info` from the server's record of `pool_uuid` (on `device_uuid`).
// max_seconds_retry bounds the back-off while the server gives no answer.
// `raw`, when not null, receives the record as the server sent it. The
// other arguments are accepted for the callers' sake and change nothing
// here: this host keeps no pool cache (`refresh`), has one device per pool
// (`need_device`), no tenants (`tenant_uuid`, `host_uuid`) and no S3 pools
// (`with_s3`). False when the server does not know the pool or cannot be
// reached (the JSON-RPC call's log line names the failure), or its record
// has no url (logged).
bool get_pool_info(const std::string& pool_uuid, const std::string& device_uuid, Pool_Info& info, bool refresh,
                   int max_seconds_retry, json_spirit::Object* raw, bool need_device, const char* tenant_uuid,
                   const char* host_uuid, bool with_s3);

#endif
