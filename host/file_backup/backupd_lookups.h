#ifndef HOST_FILE_BACKUP_BACKUPD_LOOKUPS_H
#define HOST_FILE_BACKUP_BACKUPD_LOOKUPS_H

// What a file backup asks the backup server before it starts: whether the
// pool is merging the resource's data, which entries the minor resource
// protects, and what the previous backup of it left in the catalog.

#include <cstdint>
#include <string>
#include <vector>

#include "host/json/value.h"

namespace file_backup {

// True while the pool at `pool_url` merges the backup sets of the minor
// resource (JSON-RPC "pool.merging"). A query that fails is logged and
// answers false: a server that cannot say holds no merge up.
bool is_merging(const std::string& pool_url, const std::string& pool_uuid, const std::string& minor_resource_id);

// The minor resource's record from GET "/v5/r/resources/minor": its
// "extended_attrs" "entries" into `entries`, "exclusion" and "inclusion"
// into the two pattern lists (string elements, in order) and its "name".
// False (logged) when the request fails or there is no such resource, with
// the outputs untouched. Every list is replaced on success.
bool get_entries_from_backupd(const std::string& minor_resource_id, std::vector<std::string>& entries,
                              std::vector<std::string>& exclusions, std::vector<std::string>& inclusions,
                              std::string& minor_resource_name);

// The same for any containers of strings (lists, deques).
template <typename Strings>
bool get_entries_from_backupd(const std::string& minor_resource_id, Strings& entries, Strings& exclusions,
                              Strings& inclusions, std::string& minor_resource_name)
{
  std::vector<std::string> e, x, i;
  if (!get_entries_from_backupd(minor_resource_id, e, x, i, minor_resource_name))
    return false;
  entries.assign(e.begin(), e.end());
  exclusions.assign(x.begin(), x.end());
  inclusions.assign(i.begin(), i.end());
  return true;
}

// The catalog's "last_instance" row of the file module for the minor
// resource in the pool (keys "seq", "channels", "incarnation", "uuid",
// "state", "extended_attrs", "backup_start_time", "uri") into `row`. False
// when there is none or the catalog cannot be read; `row` is untouched.
bool get_last_instance_info(const std::string& minor_resource_id, const std::string& pool_uuid,
                            json_spirit::Object& row, int max_seconds_retry);

// The committed set named by `catalog_id` (its uuid or its catalog number),
// from the catalog view "backup_set", into `set`. False when there is none
// or the catalog cannot be read; `set` is untouched.
bool get_backup_set(const std::string& catalog_id, json_spirit::Object& set, int max_seconds_retry);

// The full set that opened the chain of the file set of `seq` (catalog view
// "incarnation"): its seq as the incarnation, its channels and its uri.
// False when the catalog has no such set; the outputs are then untouched.
bool get_incarnation(const std::string& minor_resource_id, const std::string& pool_uuid, std::uint32_t seq,
                     std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri, int max_seconds_retry);

}  // namespace file_backup

#endif
