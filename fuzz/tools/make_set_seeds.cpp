// Writes the seeds of the set harnesses: small one-channel sets the real
// writer makes from a sample tree, uncompressed and with each codec, in the
// harness's input form. With "hive" the tree is a sample REPL DUMP
// directory and each seed starts with its path and a NUL (hive_dump_set).
// Usage: fuzz_make_set_seeds <corpus directory> [hive]

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/set_files.h"
#include "host/mtf/metadata.h"
#include "mtf_backup/mtf_backup.h"
#include "testing/localfs/local_backup_callback.h"
#include "testing/localfs/tree_tools.h"

namespace {

bool make_set(const std::string& src, std::uint16_t compression)
{
  MTF::Metadata meta;
  MTF_Backup b(MTF::Event_Handler_var(new fuzz::Quiet_Handler), meta, MTF::Log_Callback_var());
  b.add_source(src);
  b.pool_uuid(fuzz::SET_POOL_UUID);
  b.minor_resource_id(fuzz::SET_BASE);
  b.uuid("set-uuid-1");
  b.seq(fuzz::SET_SEQ - 1);
  b.uri_prefix(fuzz::SET_URI_PREFIX);
  b.channel_num(1);
  b.compression(compression);
  b.buffer_size(4096);
  b.callback_factory(MTF::IBackup_Callback_Factory_var(new localfs::Local_Backup_Callback_Factory));
  return b.backup("");
}

bool make_sample_tree(const std::string& src)
{
  ::mkdir((src + "/dir").c_str(), 0700);
  return localfs::write_file(src + "/small", 100, 1) && localfs::write_file(src + "/chunks", 9000, 2) &&
         localfs::write_file(src + "/empty", 0, 3) && localfs::write_file(src + "/dir/inner", 300, 4);
}

// A dump of database db1 with two tables, one "_files" list ending without
// a newline.
bool make_sample_dump(const std::string& src)
{
  for (const char* dir : {"/db1", "/db1/t1", "/db1/t2"})
    ::mkdir((src + dir).c_str(), 0700);
  std::ofstream(src + "/_dumpmetadata") << "1\t2\t\n";
  std::ofstream(src + "/db1/_metadata") << R"({"db":"db1","partitions":[]})";
  std::ofstream(src + "/db1/t1/_files") << "hdfs://ns1/warehouse/db1.db/t1/000000_0\n"
                                           "hdfs://ns1/warehouse/db1.db/t1/000001_0\n";
  std::ofstream(src + "/db1/t2/_files") << "hdfs://ns1/warehouse/db1.db/t2/p%3D1/000000_0";
  return localfs::write_file(src + "/db1/t2/data", 5000, 5);
}

}  // namespace

int main(int argc, char** argv)
{
  bool const hive = argc == 3 && std::string(argv[2]) == "hive";
  if (argc != 2 && !hive) {
    std::cerr << "usage: " << argv[0] << " <corpus directory> [hive]\n";
    return 2;
  }
  std::string const src = fuzz::scratch_dir("src");
  if (!(hive ? make_sample_dump(src) : make_sample_tree(src))) {
    std::cerr << "no sample tree made in " << src << "\n";
    return 1;
  }
  const struct {
    const char* name;
    std::uint16_t compression;
  } kinds[] = {{"plain", MTF_COMPRESSION_NONE}, {"lzo", MTF_COMPRESSION_LZOP}, {"zstd", MTF_COMPRESSION_ZSTD}};
  for (const auto& kind : kinds) {
    std::string const pool = fuzz::scratch_dir("pool");
    fuzz::use_pool(pool);
    std::string input = hive ? src + std::string(1, '\0') : std::string();
    std::string set;
    if (!make_set(src, kind.compression) || !fuzz::pack_set(pool, set)) {
      std::cerr << "no set made for " << kind.name << "\n";
      return 1;
    }
    std::ofstream(std::string(argv[1]) + "/" + kind.name, std::ios::binary) << input + set;
  }
  return 0;
}
