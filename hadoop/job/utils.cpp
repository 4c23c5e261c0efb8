#include "hadoop/job/utils.h"

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_backup/file_catalog.h"
#include "host/mtf/mtf_name.h"

namespace {

// The names of a set's pieces: per channel index its data file, then its
// catalog file, as the writer named them.
void get_hadoop_sources(const std::string& minor_resource_id, std::uint32_t seq, std::uint32_t channels,
                        std::vector<std::string>& files)
{
  MTF::set_file_names(minor_resource_id, seq, channels, files);
}

bool build_catalog(const json_spirit::Object& meta, Backup_Set& set)
{
  if (!file_backup::fill_backup_set(meta, set))
    return false;
  std::vector<std::string> files;
  get_hadoop_sources(set.minor_resource_id, set.seq, set.channels, files);
  for (const std::string& f : files)
    set.add_piece(f, 0);
  return true;
}

}  // namespace

bool build_hive_catalog(const json_spirit::Object& meta, Hive_Backup_Set& set)
{
  return build_catalog(meta, set);
}

bool build_hbase_catalog(const json_spirit::Object& meta, HBase_Backup_Set& set)
{
  return build_catalog(meta, set);
}
