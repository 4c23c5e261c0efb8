// The entries of a job's source as the job side reads database and table
// names out of them: a backup entry names them in its path's segments 2 and
// 3, a restore entry in 0 and 1. The first byte picks the kind.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_env.h"
#include "fuzz/support/text_input.h"
#include "hadoop/job/entry_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz::init_env();
  std::uint8_t pick = 0;
  std::string entry;
  if (!fuzz::read_picked_text(data, size, pick, entry) || entry.empty())
    return 0;
  std::string database, table;
  if (pick % 2 == 0)
    hadoop::parse_backup_entry(entry, database, table);
  else
    hadoop::parse_restore_entry(entry, database, table);
  return 0;
}
