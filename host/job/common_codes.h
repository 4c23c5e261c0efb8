#ifndef HOST_JOB_COMMON_CODES_H
#define HOST_JOB_COMMON_CODES_H

// Alert codes shared by every module of the product, written as job alerts
// with the common-code word (COMMON_CODE_WORD) beside them.

#include <cstdint>

enum Common_Code {
  COMMON_CODE_FAILED_TO_GET_CATALOG = 44,
  COMMON_CODE_FAILED_TO_GET_POOL = 48,
  COMMON_CODE_FAILED_TO_PREPARE_LAN_FREE = 65,
  COMMON_CODE_JOB_SUBTYPE_NOT_SUPPORT = 66
};

constexpr std::uint64_t COMMON_CODE_WORD = 0x100000000000ull;

#endif
