#ifndef HOST_MTF_FORMAT_SUMMARY_H
#define HOST_MTF_FORMAT_SUMMARY_H

// Filling, adding up and checking packed catalog summaries.

#include <cstdint>

#include "mtf_backup/mtf_cat_summary.h"

namespace MTF {
namespace format {

// Files of at least this many bytes count as big.
const std::uint64_t BIG_FILE_SIZE = 1u << 20;

struct Summary_Counts {
  Summary_Counts() : total_size(0), inc_size(0), storage_size(0), dirs(0), files(0), big_files(0) {}

  void add_file(std::uint64_t length, bool in_set)
  {
    total_size += length;
    if (in_set)
      inc_size += length;
    ++files;
    if (length >= BIG_FILE_SIZE)
      ++big_files;
  }

  std::uint64_t total_size;
  std::uint64_t inc_size;
  std::uint64_t storage_size;
  std::uint64_t dirs;
  std::uint64_t files;
  std::uint64_t big_files;
};

// A sealed record of one volume with these counts.
void fill_summary(MTF_CAT_SUMMARY& s, const Summary_Counts& c);
// Adds the counts of `from` to `to` and seals `to`.
void add_summary(MTF_CAT_SUMMARY& to, const MTF_CAT_SUMMARY& from);
// Length, version and check agree.
bool summary_valid(const MTF_CAT_SUMMARY& s);

}  // namespace format
}  // namespace MTF

#endif
