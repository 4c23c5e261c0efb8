/*
 * Builds the hidden names a restore works under beside its targets. hidden_name keeps the
 * directory part and puts a '.' before the name. It appends a suffix naming the kind, the run tag
 * and the channel, then shortens the name so the whole component fits in 255 bytes. make_run_tag
 * supplies the tag from std::random_device.
 */
#include "host/mtf/unfinished_name.h"

#include <cstdio>
#include <random>

namespace MTF {

namespace {

// HDFS's (and most local file systems') longest name component.
constexpr std::size_t MAX_COMPONENT = 255;

bool is_utf8_continuation(char c)
{
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The longest prefix of `name` of at most `limit` bytes that ends on a
// character boundary.
std::string utf8_prefix(const std::string& name, std::size_t limit)
{
  if (name.size() <= limit)
    return name;
  std::size_t end = limit;
  // Backs off while the byte at the cut continues a UTF-8 character, so the cut falls before a
  // lead byte and no character is split.
  while (end > 0 && is_utf8_continuation(name[end]))
    --end;
  return name.substr(0, end);
}

// "dir/.<name>.<what>-restore-<tag>-<channel>", within the component limit.
std::string hidden_name(const std::string& target, const char* what, const std::string& run_tag,
                        std::uint32_t channel)
{
  std::size_t const slash = target.rfind('/');
  std::size_t const name_at = slash == std::string::npos ? 0 : slash + 1;
  std::string const suffix =
      std::string(".") + what + "-restore-" + run_tag + "-" + std::to_string(channel);
  // One byte of the limit goes to the leading '.'. For example, a 40-byte suffix leaves 214 bytes
  // for the name.
  std::size_t const room = MAX_COMPONENT - 1 - suffix.size();
  return target.substr(0, name_at) + "." + utf8_prefix(target.substr(name_at), room) + suffix;
}

}  // namespace

std::string make_run_tag()
{
  std::random_device source;
  // Two draws fill the 64-bit value, printed as 16 zero-padded hexadecimal digits.
  std::uint64_t const value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string unfinished_name(const std::string& target, const std::string& run_tag,
                            std::uint32_t channel)
{
  return hidden_name(target, "unfinished", run_tag, channel);
}

std::string set_aside_name(const std::string& target, const std::string& run_tag,
                           std::uint32_t channel)
{
  return hidden_name(target, "replaced", run_tag, channel);
}

}  // namespace MTF
