#ifndef MTF_BACKUP_MTF_CAT_SUMMARY_H
#define MTF_BACKUP_MTF_CAT_SUMMARY_H

// The catalog summary of a backup set: a packed 96-byte little-endian record
// (stored in every catalog file) and the storage size kept beside it. The
// record's 64-bit fields do not lie on 8-byte boundaries, so every access
// goes through lumo/byte_order.h.

#include <cstddef>
#include <cstdint>

#include "lumo/byte_order.h"

struct MTF_CAT_SUMMARY {
  enum { SIZE = 96, VERSION = 1 };

  typedef lumo::Le_Field<std::uint16_t, 0> Length;
  typedef lumo::Le_Field<std::uint32_t, 2> Version;
  typedef lumo::Le_Field<std::uint64_t, 6> Total_Size;
  typedef lumo::Le_Field<std::uint64_t, 14> Inc_Size;
  typedef lumo::Le_Field<std::uint64_t, 22> Storage_Size;
  typedef lumo::Le_Field<std::uint64_t, 30> Vol_Count;
  typedef lumo::Le_Field<std::uint64_t, 38> Dir_Count;
  typedef lumo::Le_Field<std::uint64_t, 46> File_Count;
  typedef lumo::Le_Field<std::uint64_t, 54> Big_File_Count;
  typedef lumo::Le_Field<std::uint64_t, 62> Small_File_Count;
  typedef lumo::Le_Field<std::uint64_t, 70> Inc_File_Count;
  enum { RSV_OFFSET = 78, RSV_SIZE = 16 };
  typedef lumo::Le_Field<std::uint16_t, 94> Check;

  unsigned char bytes[SIZE];
};

static_assert(sizeof(MTF_CAT_SUMMARY) == MTF_CAT_SUMMARY::SIZE, "the summary record is packed");
static_assert(MTF_CAT_SUMMARY::Check::end == MTF_CAT_SUMMARY::SIZE, "check closes the record");

namespace MTF {

class Cat_Summary {
public:
  Cat_Summary() : cat_summary_(), storage_size_(0) {}

  std::uint64_t total_size() const { return MTF_CAT_SUMMARY::Total_Size::get(cat_summary_.bytes); }
  std::uint64_t inc_size() const { return MTF_CAT_SUMMARY::Inc_Size::get(cat_summary_.bytes); }
  // The separate field, not the packed one.
  std::uint64_t storage_size() const { return storage_size_; }

  const MTF_CAT_SUMMARY& record() const { return cat_summary_; }
  MTF_CAT_SUMMARY& record() { return cat_summary_; }
  void storage_size(std::uint64_t n) { storage_size_ = n; }

private:
  MTF_CAT_SUMMARY cat_summary_;
  std::uint64_t storage_size_;
};

}  // namespace MTF

#endif
