// The backup-set reader over a damaged set: the input is one channel's
// catalog and data file (support/set_files.h), as a pool could hold them
// after any damage. The reader restores into a scratch tree or fails; it
// never crashes, leaks or reads out of bounds. The seeds are sets the
// writer made (tools/make_set_seeds.cpp).

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/set_files.h"
#include "mtf_backup/mtf_restore.h"
#include "testing/localfs/local_restore_callback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  std::string const pool = fuzz::scratch_dir("pool");
  std::string const target = fuzz::scratch_dir("target");
  static bool const pool_set = (fuzz::use_pool(pool), true);
  (void)pool_set;
  if (!fuzz::unpack_set(data, size, pool))
    return 0;

  MTF_Restore restore(MTF::Event_Handler_var(new fuzz::Quiet_Handler), MTF::Log_Callback_var());
  restore.pool_uuid(fuzz::SET_POOL_UUID, false);
  restore.backup_uri_prefix(fuzz::SET_URI_PREFIX);
  restore.backup_minor_resource_id(fuzz::SET_BASE);
  restore.target_location(target);
  restore.seq(fuzz::SET_SEQ);
  restore.channel_num(1);
  restore.concurrent(1);
  restore.callback_factory(MTF::IRestore_Callback_Factory_var(new localfs::Local_Restore_Callback_Factory));
  restore.restore("");
  return 0;
}
