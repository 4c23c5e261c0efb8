/*
 * Parameter checks that throw std::invalid_argument at the first fault; refuse joins the key and
 * the fault into the message, and the two check_no_nul overloads walk nested values and objects by
 * calling each other.
 */
#include "hadoop/servant/request_checks.h"

#include <stdexcept>

#include "host/mtf/fs/path_converter.h"

namespace {

[[noreturn]] void refuse(const char* key, const char* fault)
{
  throw std::invalid_argument(std::string(key) + " " + fault);
}

bool has_nul(const std::string& text)
{
  return text.find('\0') != std::string::npos;
}

}  // namespace

void check_no_nul(const json_spirit::Value& params)
{
  // Numbers, booleans and null hold no text and pass through the default case.
  switch (params.type()) {
    case json_spirit::str_type:
      if (has_nul(params.get_str()))
        throw std::invalid_argument("a string holds a NUL character");
      break;
    case json_spirit::obj_type:
      check_no_nul(params.get_obj());
      break;
    case json_spirit::array_type:
      for (const json_spirit::Value& v : params.get_array())
        check_no_nul(v);
      break;
    default:
      break;
  }
}

void check_no_nul(const json_spirit::Object& params)
{
  for (const auto& member : params) {
    if (has_nul(member.first))
      throw std::invalid_argument("a key holds a NUL character");
    check_no_nul(member.second);
  }
}

std::uint32_t checked_existing_policy(std::uint64_t policy)
{
  // Bounds are the overwrite and rename constants, inclusive; a value in that range fits the
  // 32-bit result.
  if (policy < MTF_FS::PCT_EXISTING_OVERWRITE || policy > MTF_FS::PCT_EXISTING_RENAME)
    refuse("existing_policy", "is no existing-file policy (7..10)");
  return static_cast<std::uint32_t>(policy);
}

void check_path_segments(const char* key, const std::string& path)
{
  // Example: "/data/.." splits into "", "data" and "..", and the last one is refused. Empty
  // segments from leading, doubled or trailing slashes pass, and the loop ends once start moves
  // past the end.
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string const segment = path.substr(start, end - start);
    if (segment == "." || segment == "..")
      refuse(key, "holds a \".\" or \"..\" segment");
    start = end + 1;
  }
}

void check_target_location(const char* key, const std::string& path)
{
  if (!path.empty() && path[0] != '/')
    refuse(key, "is not an absolute path");
}

void check_no_control_chars(const char* key, const std::string& text)
{
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f)
      refuse(key, "holds a control character");
}
