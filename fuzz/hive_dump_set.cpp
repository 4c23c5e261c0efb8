// The job side's Hive dump-file reader over a damaged backup set: the
// stored REPL DUMP directory is read back in this process and every line of
// its "_files" lists becomes a restore entry. The input is the dump
// directory's path as the set stores it, a NUL, then the set in the
// set_reader form (support/set_files.h). The reader yields entries or
// fails; it never crashes, leaks or reads out of bounds. The seeds are
// sets the writer made of a sample dump (tools/make_set_seeds.cpp).

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/set_files.h"
#include "hadoop/job/hive/dump_file_reader.h"

namespace {

// The reader names no set directory: the set lies at the pool's top.
json_spirit::Object reader_params()
{
  json_spirit::Object params;
  params["pool_uuid"] = fuzz::SET_POOL_UUID;
  params["target_location"] = "/tmp/restore";
  params["definition_uuid"] = "def-1";
  params["backup_host_uuid"] = "host-1";
  params["backup_minor_resource_id"] = fuzz::SET_BASE;
  params["backup_seq"] = static_cast<std::int64_t>(fuzz::SET_SEQ);
  params["incarnation"] = 0;
  params["channels"] = 1;
  return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  const void* nul = std::memchr(data, '\0', size);
  if (nul == nullptr)
    return 0;
  std::string const dump_dir(reinterpret_cast<const char*>(data), static_cast<const std::uint8_t*>(nul) - data);
  std::size_t const skip = dump_dir.size() + 1;

  std::string const pool = fuzz::scratch_dir("pool");
  static bool const pool_set = (fuzz::use_pool(fuzz::set_dir(pool)), true);
  (void)pool_set;
  if (!fuzz::unpack_set(data + skip, size - skip, pool))
    return 0;

  static json_spirit::Object const params = reader_params();
  hive::Dump_File_Reader reader(dump_dir, MTF::Event_Handler_var(new fuzz::Quiet_Handler), MTF::Log_Callback_var());
  if (reader.collect_params(params))
    reader.read();
  return 0;
}
