/*
 * Builds, adds up and validates packed catalog summaries in place. Both writers end in seal, which
 * sets the length and version and then a check that summary_valid recomputes.
 */
#include "host/mtf/format/summary.h"

#include <cstring>

#include "host/mtf/format/xxh3.h"

namespace MTF {
namespace format {

namespace {

typedef MTF_CAT_SUMMARY S;

std::uint16_t check_of(const MTF_CAT_SUMMARY& s)
{
  // Only the low 16 bits of the XXH3-64 are kept.
  return static_cast<std::uint16_t>(XXH3_64bits(s.bytes, S::Check::offset) & 0xFFFF);
}

void seal(MTF_CAT_SUMMARY& s)
{
  S::Length::set(s.bytes, S::SIZE);
  S::Version::set(s.bytes, S::VERSION);
  S::Check::set(s.bytes, check_of(s));
}

template <typename Field>
void add_field(MTF_CAT_SUMMARY& to, const MTF_CAT_SUMMARY& from)
{
  Field::set(to.bytes, Field::get(to.bytes) + Field::get(from.bytes));
}

}  // namespace

void fill_summary(MTF_CAT_SUMMARY& s, const Summary_Counts& c)
{
  // Zeroing first leaves every field not set here at 0, so the check depends only on these counts
  // and the seal's constants.
  std::memset(s.bytes, 0, sizeof s.bytes);
  S::Total_Size::set(s.bytes, c.total_size);
  S::Inc_Size::set(s.bytes, c.inc_size);
  S::Storage_Size::set(s.bytes, c.storage_size);
  // Each filled summary counts one volume; add_summary sums this field, so a total counts its
  // volumes.
  S::Vol_Count::set(s.bytes, 1);
  S::Dir_Count::set(s.bytes, c.dirs);
  S::File_Count::set(s.bytes, c.files);
  S::Big_File_Count::set(s.bytes, c.big_files);
  S::Small_File_Count::set(s.bytes, c.files - c.big_files);
  S::Inc_File_Count::set(s.bytes, c.files);
  seal(s);
}

void add_summary(MTF_CAT_SUMMARY& to, const MTF_CAT_SUMMARY& from)
{
  add_field<S::Total_Size>(to, from);
  add_field<S::Inc_Size>(to, from);
  add_field<S::Storage_Size>(to, from);
  add_field<S::Vol_Count>(to, from);
  add_field<S::Dir_Count>(to, from);
  add_field<S::File_Count>(to, from);
  add_field<S::Big_File_Count>(to, from);
  add_field<S::Small_File_Count>(to, from);
  add_field<S::Inc_File_Count>(to, from);
  // The sums change the bytes, so the check is recomputed.
  seal(to);
}

bool summary_valid(const MTF_CAT_SUMMARY& s)
{
  return S::Length::get(s.bytes) == S::SIZE && S::Version::get(s.bytes) == S::VERSION &&
         S::Check::get(s.bytes) == check_of(s);
}

}  // namespace format
}  // namespace MTF
