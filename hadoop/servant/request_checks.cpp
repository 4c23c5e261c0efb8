#include "hadoop/servant/request_checks.h"

#include <stdexcept>

#include "client_io/access_key_headers.h"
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

void extract_v5t_access_mode(const json_spirit::Object& params, Client_IO_Base::Options& opts)
{
  auto it = params.find("v5t_access_mode");
  if (it == params.end())
    return;
  const json_spirit::Value& mode = it->second;
  if (mode.type() != json_spirit::int_type)
    refuse("v5t_access_mode", "is no access mode (0..2)");
  // A parsed number beyond the signed range is kept unsigned.
  std::int64_t const value = mode.is_uint64() && mode.get_uint64() > Client_IO_Base::V5T_Access_RPC
                               ? -1
                               : static_cast<std::int64_t>(mode.is_uint64() ? mode.get_uint64() : mode.get_int64());
  if (value < Client_IO_Base::V5T_Access_Auto || value > Client_IO_Base::V5T_Access_RPC)
    refuse("v5t_access_mode", "is no access mode (0..2)");
  opts.v5t_access_mode = static_cast<Client_IO_Base::V5T_Access_Mode>(value);
}

}  // namespace

void check_no_nul(const json_spirit::Value& params)
{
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

void check_optional_types(const json_spirit::Object& params, std::initializer_list<Optional_Key> keys)
{
  for (const Optional_Key& k : keys) {
    auto it = params.find(k.key);
    if (it != params.end() && it->second.type() != k.type)
      refuse(k.key, (std::string("is not ") + json_spirit::value_type_name(k.type)).c_str());
  }
}

std::uint32_t checked_existing_policy(std::uint64_t policy)
{
  if (policy < MTF_FS::PCT_EXISTING_OVERWRITE || policy > MTF_FS::PCT_EXISTING_RENAME)
    refuse("existing_policy", "is no existing-file policy (7..10)");
  return static_cast<std::uint32_t>(policy);
}

void check_path_segments(const char* key, const std::string& path)
{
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

void check_no_control_chars(const char* key, const std::string& text)
{
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f)
      refuse(key, "holds a control character");
}

void extract_storage_options(const json_spirit::Object& params, Client_IO_Base::Options& opts)
{
  check_optional_types(params, {{"lanfree_extra_options", json_spirit::obj_type},
                                {"access_key", json_spirit::str_type}});
  opts.rate_limits.from_array_in_object(params, false);
  extract_v5t_access_mode(params, opts);
  auto extra = params.find("lanfree_extra_options");
  if (extra != params.end())
    for (const auto& member : extra->second.get_obj())
      opts.set_extra_option(member.first, member.second.get_str());  // throws for one that is not a string
  auto access_key = params.find("access_key");
  if (access_key != params.end())
    set_access_key_to_options(opts, access_key->second.get_str());
}
