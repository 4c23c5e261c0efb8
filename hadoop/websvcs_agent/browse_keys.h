#ifndef HADOOP_WEBSVCS_AGENT_BROWSE_KEYS_H
#define HADOOP_WEBSVCS_AGENT_BROWSE_KEYS_H

// What a browse request may hand on to the servant. Browsing reads: of the
// requester's keys only those of a listing go on, checked, and nothing else
// (no "op": "rm", no "target_path", no "env" or "cluster" of the caller's
// own):
//
//   HDFS   "op" (absent or "ls"), "path" (absolute, no "." or ".." segment,
//          no control character)
//   HBase  "type" ("namespace" or "table"), "namespace" (optional; letters,
//          digits and '_')
//
// Each returns null when the keys are usable, with them copied into
// `forwarded`; else the message of the -32602 reply, the reason logged.

#include "host/json/value.h"

namespace hadoop {
namespace agent {

const char* take_hdfs_browse_keys(const json_spirit::Object& params, json_spirit::Object& forwarded);
const char* take_hbase_browse_keys(const json_spirit::Object& params, json_spirit::Object& forwarded);

}  // namespace agent
}  // namespace hadoop

#endif
