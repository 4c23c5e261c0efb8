/*
 * Builds a Pool_Info from the backup server's pool.query record, with the retry count derived by
 * Catalog_Operator::retries_within from the caller's seconds limit.
 */
#include "host/agent/pool_info_lookup.h"

#include <ace/Log_Msg.h>

#include "host/agent/global_json_rpc.h"
#include "host/catalog/catalog_operator.h"

bool get_pool_info(const std::string& pool_uuid, const std::string& device_uuid, Pool_Info& info, bool,
                   int max_seconds_retry, json_spirit::Object* raw, bool, const char*, const char*, bool)
{
  json_spirit::Object params{{"pool_uuid", pool_uuid}, {"device_uuid", device_uuid}};
  json_spirit::Value answer;
  if (!global_json_rpc("pool.query", json_spirit::Value(std::move(params)), -1, answer, json_spirit::obj_type,
                       Catalog_Operator::retries_within(-1, max_seconds_retry)))
    return false;
  const json_spirit::Object& record = answer.get_obj();
  // Filled in as a local first and moved into `info` only after the url check, so `info` is
  // unchanged on any failure.
  Pool_Info found;
  // The uuid is the one asked for, not one read from the record.
  found.uuid = pool_uuid;
  json_spirit::object_get(record, "name", found.name);
  json_spirit::object_get(record, "host_uuid", found.host_uuid);
  json_spirit::object_get(record, "multidevice", found.multidevice);
  int cipher = 0;
  // cipher is converted only when the record carries it; otherwise the field keeps its initial
  // value.
  if (json_spirit::object_get(record, "cipher", cipher))
    found.cipher = static_cast<Encryption_Algorithm>(cipher);
  if (!json_spirit::object_get(record, "url", found.url) || found.url.empty()) {
    ACE_ERROR((LM_ERROR, "%N:%l The record of pool '%s' has no url.\n", pool_uuid.c_str()));
    return false;
  }
  info = std::move(found);
  if (raw != nullptr)
    *raw = record;
  return true;
}
