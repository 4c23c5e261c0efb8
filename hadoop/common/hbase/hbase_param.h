#ifndef HADOOP_COMMON_HBASE_HBASE_PARAM_H
#define HADOOP_COMMON_HBASE_HBASE_PARAM_H

// What every HBase request and result carries: the service to work on with
// the request's logging switch, and the success flag of a reply.

#include "hadoop/common/hbase/hbase_info.h"
#include "host/json/value.h"

namespace hbase {

class Base_Param {
public:
  virtual ~Base_Param() = default;

  Info info;
  // When true the servant logs the command line and standard output of
  // every child process that serves the request.
  bool logging = true;

  // "info" is required and must be an object; "logging" is optional.
  // Derived records load this first and then their own keys.
  bool load(const json_spirit::Value& val);
  // {"info": ..., "logging": ...}; derived records start from it.
  json_spirit::Object dump() const;

  // The process runner's output flags: TPHF_LOG_CMD with logging, else none.
  unsigned int process_flags() const;
};

struct Base_Result {
  bool success = false;

  // "success" is optional (absent keeps the value).
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hbase

#endif
