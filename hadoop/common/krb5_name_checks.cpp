/*
 * Checks the texts of cluster records that become local path parts or Kerberos configuration
 * against small character classes. Each public check combines the private character and host
 * predicates in this file. A host[:port] text is split either after a bracketed IPv6 part or at
 * its first colon, and the host and the port are then checked separately. The list form applies
 * the single-server check to each comma-separated item from tokenize.
 */
#include "hadoop/common/krb5_name_checks.h"

#include <cstddef>

#include "lumo/tokenize.h"

namespace {

bool is_alnum(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_name_char(char c) { return is_alnum(c) || c == '.' || c == '-' || c == '_'; }

bool is_hex_or_colon(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Letters, digits, '.', '-', '_'; not starting with '-' or '.'.
bool is_host_name(const std::string& s, std::size_t max)
{
  if (s.empty() || s.size() > max || s[0] == '-' || s[0] == '.')
    return false;
  for (char c : s) {
    if (!is_name_char(c))
      return false;
  }
  return true;
}

bool is_port(const std::string& s)
{
  // At most five digits keeps n below 100000, so the sum cannot overflow before the range test;
  // "65536" and "0" are then refused at the return.
  if (s.empty() || s.size() > 5)
    return false;
  unsigned long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  return n >= 1 && n <= 65535;
}

}  // namespace

bool is_plain_id(const std::string& id)
{
  if (id.empty() || id.size() > 64 || !is_alnum(id[0]))
    return false;
  for (char c : id) {
    if (!is_alnum(c) && c != '-' && c != '_')
      return false;
  }
  return true;
}

bool is_plain_file_name(const std::string& name)
{
  if (name.empty() || name.size() > 255 || name == "." || name == "..")
    return false;
  for (char c : name) {
    unsigned char const u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
      return false;
  }
  return true;
}

bool is_krb5_realm_name(const std::string& realm) { return is_host_name(realm, 255); }

bool is_krb5_host_port(const std::string& server)
{
  std::string host;
  std::string port;
  bool has_port = false;
  if (!server.empty() && server[0] == '[') {
    std::size_t const close = server.find(']');
    // close < 3 requires at least two characters between the brackets: "[::]" (close 3) passes,
    // "[:]" (close 2) does not.
    if (close == std::string::npos || close < 3)
      return false;
    for (std::size_t i = 1; i < close; ++i) {
      if (!is_hex_or_colon(server[i]))
        return false;
    }
    if (close + 1 < server.size()) {
      if (server[close + 1] != ':')
        return false;
      has_port = true;
      // For "[::1]:" the port is empty and is_port refuses it; substr at close + 2 equal to the
      // size yields "" rather than throwing.
      port = server.substr(close + 2);
    }
  } else {
    std::size_t const colon = server.find(':');
    // With no colon, substr(0, npos) is the whole text; with two colons, as in "a:1:2", the port
    // "1:2" fails is_port, so unbracketed IPv6 is refused.
    host = server.substr(0, colon);
    if (!is_host_name(host, 253))
      return false;
    if (colon != std::string::npos) {
      has_port = true;
      port = server.substr(colon + 1);
    }
  }
  return !has_port || is_port(port);
}

bool is_krb5_host_port_list(const std::string& servers)
{
  for (const std::string& item : tokenize(servers, ",")) {
    if (!is_krb5_host_port(item))
      return false;
  }
  return true;
}
