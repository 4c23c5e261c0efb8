/*
 * Fills a text buffer with a random version 4 uuid: 16 bytes from getrandom, with the version and
 * variant bits forced, then each byte written as two hex digits, high nibble first.
 */
#include "host/util/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

bool uuid_c_str(char (&buf)[33])
{
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t const n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      // A signal that interrupts the call is retried, not reported.
      if (errno == EINTR)
        continue;
      buf[0] = '\0';
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    buf[2 * i] = digits[bytes[i] >> 4];
    buf[2 * i + 1] = digits[bytes[i] & 0x0f];
  }
  buf[32] = '\0';
  return true;
}
