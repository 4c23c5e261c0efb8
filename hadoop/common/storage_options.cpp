/*
 * Checks and copies the optional storage keys of a request object into Client_IO_Base::Options.
 * extract_storage_options first checks the kinds of the object-valued and string-valued keys with
 * check_optional_types, then fills the rate limits, the access mode, the extra options and the
 * access key, in that order. Every refusal in this file goes through refuse, so a caller sees a
 * std::invalid_argument whose text begins with the key.
 */
#include "hadoop/common/storage_options.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "client_io/access_key_headers.h"

namespace {

[[noreturn]] void refuse(const char* key, const std::string& fault)
{
  // The message is the key, a space and the fault, such as "v5t_access_mode is no access mode
  // (0..2)".
  throw std::invalid_argument(std::string(key) + " " + fault);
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
  // An unsigned number above V5T_Access_RPC has already become -1, so this one test refuses both a
  // negative mode and any unsigned one past the last mode: 3 and -1 are refused, 2 is taken.
  if (value < Client_IO_Base::V5T_Access_Auto || value > Client_IO_Base::V5T_Access_RPC)
    refuse("v5t_access_mode", "is no access mode (0..2)");
  opts.v5t_access_mode = static_cast<Client_IO_Base::V5T_Access_Mode>(value);
}

}  // namespace

void check_optional_types(const json_spirit::Object& params, std::initializer_list<Optional_Key> keys)
{
  for (const Optional_Key& k : keys) {
    auto it = params.find(k.key);
    if (it != params.end() && it->second.type() != k.type)
      refuse(k.key, std::string("is not ") + json_spirit::value_type_name(k.type));
  }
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
