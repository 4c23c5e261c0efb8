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

}  // namespace agent
}  // namespace hadoop

#endif
