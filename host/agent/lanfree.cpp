/*
 * Asks the backup server to prepare a LAN-free session, then builds the storage client from the
 * pool url and the updated options.
 */
#include "host/agent/lanfree.h"

#include <new>

#include "host/agent/global_json_rpc.h"

std::unique_ptr<Client_IO_Ex> prepare_lanfree(const std::string& pool_url, const std::string& uri,
                                              Client_IO_Base::Options& options, bool for_backup, void*)
{
  json_spirit::Object params{{"url", pool_url}, {"uri", uri}, {"backup", for_backup}};
  json_spirit::Value answer;
  if (!global_json_rpc("lanfree.prepare", json_spirit::Value(std::move(params)), -1, answer, json_spirit::obj_type,
                       -1))
    return nullptr;
  // Only string-valued members are copied, and emplace keeps an existing name's value; a missing
  // extra_options leaves the options as they were.
  if (const json_spirit::Object* extra = json_spirit::object_get_object(answer.get_obj(), "extra_options"))
    for (const auto& member : *extra)
      if (member.second.type() == json_spirit::str_type)
        options.extra_options.emplace(member.first, member.second.get_str());
  return std::unique_ptr<Client_IO_Ex>(new (std::nothrow) Client_IO_Ex(pool_url, options));
}
