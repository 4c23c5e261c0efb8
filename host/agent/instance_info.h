#ifndef HOST_AGENT_INSTANCE_INFO_H
#define HOST_AGENT_INSTANCE_INFO_H

// The backup server's instance store: the instance records that tie a
// protected resource to the host and the service that serve it.

#include <string>

#include "host/json/value.h"

// Fills `instances` with the instance objects of the resource (JSON-RPC
// "instance.query" with {"resource_uuid": ...}; the answer is an array,
// empty when the resource has none). False after a log line when the
// store cannot be asked.
bool get_instance_info(const std::string& resource_uuid, json_spirit::Array& instances);

#endif
