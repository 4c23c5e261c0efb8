/*
 * Tests a text for one kind: IP_ADDRESS is checked by letting inet_pton parse it as IPv4, then as
 * IPv6.
 */
#include "host/util/string_checker.h"

#include <arpa/inet.h>

namespace {

bool is_ip_address(const char* text)
{
  // Big enough for either address family.
  unsigned char buf[sizeof(struct in6_addr)];
  return ::inet_pton(AF_INET, text, buf) == 1 || ::inet_pton(AF_INET6, text, buf) == 1;
}

}  // namespace

bool String_Checker::check(const char* text, int kind)
{
  if (text == nullptr)
    return false;
  switch (kind) {
  case IP_ADDRESS:
    return is_ip_address(text);
  default:
    return false;
  }
}
