/*
 * Asks the backup server for a resource's instance records with the default timeout and no
 * retries; only an array result is accepted, and it is then moved into `instances`.
 */
#include "host/agent/instance_info.h"

#include "host/agent/global_json_rpc.h"
#include "json_spirit/assign.h"

bool get_instance_info(const std::string& resource_uuid, json_spirit::Array& instances)
{
  json_spirit::Object params;
  json_spirit::insert(params)("resource_uuid", resource_uuid);
  json_spirit::Value result;
  if (!global_json_rpc("instance.query", json_spirit::Value(std::move(params)), -1, result, json_spirit::array_type,
                       -1))
    return false;
  instances = std::move(result.get_array());
  return true;
}
