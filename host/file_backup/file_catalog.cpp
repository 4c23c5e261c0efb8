/*
 * Turns a backup set's metadata object into catalog records. fill_backup_set reads and checks
 * "seq" and "channels" before it writes anything, so a failed fill leaves the record as it was. It
 * then copies the text, size and flag keys and adds one storage entry. build_file_catalog runs
 * that fill, then adds one piece per data file, named from the filled minor resource id, seq and
 * channels.
 */
#include "host/file_backup/file_catalog.h"

#include <ace/Log_Msg.h>

#include <cstdint>
#include <vector>

#include "host/mtf/format/set_format.h"
#include "host/mtf/mtf_name.h"

namespace file_backup {

namespace {

// "seq" or "channels" into a 32-bit field; true when absent.
bool read_uint32(const json_spirit::Object& meta, const char* key, std::uint32_t& out)
{
  // Presence is tested on its own, so an absent key counts as success, while a present value that
  // object_get cannot read into an unsigned int fails the fill.
  const json_spirit::Value* v = json_spirit::object_get_value(meta, key);
  if (v == nullptr)
    return true;
  unsigned int n = 0;
  if (!json_spirit::object_get(meta, key, n)) {
    ACE_ERROR((LM_ERROR, "%N:%l The backup metadata's \"%s\" does not fit 32 bits.\n", key));
    return false;
  }
  out = n;
  return true;
}

void read_int64(const json_spirit::Object& meta, const char* key, std::int64_t& out)
{
  long long n = 0;
  if (json_spirit::object_get(meta, key, n))
    out = n;
}

}  // namespace

bool fill_backup_set(const json_spirit::Object& meta, Backup_Set& set)
{
  std::uint32_t seq = 0;
  std::uint32_t channels = 0;
  if (!read_uint32(meta, "seq", seq) || !read_uint32(meta, "channels", channels))
    return false;
  // Checked before the record is touched, so a rejected channel count changes no field.
  if (channels > MTF::format::MAX_CHANNELS) {
    ACE_ERROR((LM_ERROR, "%N:%l The backup metadata's \"channels\" %u is more than a set may have (%u).\n",
               channels, MTF::format::MAX_CHANNELS));
    return false;
  }
  // "uuid" is listed twice so that uuid and set_uuid both receive the same value; object_get
  // leaves a field unchanged when its key is absent.
  const std::pair<const char*, std::string*> texts[] = {
      {"uuid", &set.uuid},
      {"uuid", &set.set_uuid},
      {"name", &set.name},
      {"definition_uuid", &set.definition_uuid},
      {"uid", &set.uid},
      {"host_uuid", &set.host_uuid},
      {"resource_uuid", &set.resource_uuid},
      {"minor_resource_id", &set.minor_resource_id},
      {"minor_resource_name", &set.minor_resource_name},
      {"agent", &set.agent},
      {"type", &set.type},
      {"uri", &set.uri},
      {"host", &set.host},
      {"hash_algorithm", &set.hash_algorithm},
      {"pool_type", &set.pool_type},
      {"encryption", &set.encryption},
  };
  for (const auto& t : texts)
    json_spirit::object_get(meta, t.first, *t.second);
  // read_int64 keeps the field's earlier value when the key is absent or not readable as a 64-bit
  // integer.
  read_int64(meta, "source_size", set.source_size);
  read_int64(meta, "backup_set_size", set.backup_set_size);
  json_spirit::object_get(meta, "multidevice", set.multidevice);
  set.seq = seq;
  set.channels = channels;

  // A fresh entry each call, so a pool_uuid or storage size missing from the metadata stays empty
  // or zero in the added entry.
  Backup_Set_Storage storage;
  json_spirit::object_get(meta, "pool_uuid", storage.pool_uuid);
  read_int64(meta, "backup_set_storage_size", storage.backup_set_storage_size);
  set.add_storage(storage);
  return true;
}

bool build_file_catalog(const json_spirit::Object& meta, File_Backup_Set& set)
{
  if (!fill_backup_set(meta, set))
    return false;
  std::vector<std::string> files;
  // Uses the seq and channels just stored in the record, so the names follow the validated
  // metadata; only names are known here, and each piece is given size 0.
  MTF::set_file_names(set.minor_resource_id, set.seq, set.channels, files);
  for (const std::string& f : files)
    set.add_piece(f, 0);
  return true;
}

}  // namespace file_backup
