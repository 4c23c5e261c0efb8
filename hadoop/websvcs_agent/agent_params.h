#ifndef HADOOP_WEBSVCS_AGENT_AGENT_PARAMS_H
#define HADOOP_WEBSVCS_AGENT_AGENT_PARAMS_H

// Checks of request texts that the agent's handlers turn into directory and
// file names (a cluster's Kerberos files, its active-NameNode cache, a
// NameNode's keytab directory): the servant's own checks, made before
// anything is written. Each throws std::invalid_argument naming the key, so
// that a handler's reading guard answers its "invalid params" error.

#include <string>

#include "host/json/value.h"

namespace hadoop {
namespace agent {

// `id` (read under `key`) is a plain record id (hadoop/common/krb5_name_checks.h).
void check_plain_id(const char* key, const std::string& id);

// Every NameNode record of `namenodes` that is an object and names a "uuid"
// names a plain id.
void check_namenode_uuids(const json_spirit::Array& namenodes);

// The params of a "hadoop.info" request, pointing into the request (which
// must outlive it): "uuid" and "namenodes" required, "scope" optional (null
// when absent or not text).
struct Info_Request {
  const std::string* uuid = nullptr;
  const json_spirit::Array* namenodes = nullptr;
  const std::string* scope = nullptr;
};

// Reads and checks (both uuid checks above) the params; throws
// std::exception naming what is wrong, `request` then partly filled.
void read_info_request(const json_spirit::Value& params, Info_Request& request);

}  // namespace agent
}  // namespace hadoop

#endif
