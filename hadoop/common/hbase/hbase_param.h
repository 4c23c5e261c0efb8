#ifndef HADOOP_COMMON_HBASE_HBASE_PARAM_H
#define HADOOP_COMMON_HBASE_HBASE_PARAM_H

// What every HBase request and result carries: the service to work on with
// the request's logging switch, and the success flag of a reply.

#include <ace/Log_Msg.h>

#include <exception>

#include "hadoop/common/hbase/hbase_info.h"
#include "host/json/value.h"
#include "lumo/check.h"

namespace hbase {

// Runs `read`, which throws on a missing or mistyped key, and turns what it
// throws into the record's load failure: one error line, `format` taking
// the reason, and false.
template <class F>
bool load_logged(const char* format, F&& read)
{
  try {
    read();
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, format, e.what()));
    return false;
  }
  return true;
}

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

protected:
  // A derived record's load: `val` must be an object, the base keys load,
  // then `read_own` reads the record's keys from the same object (see
  // load_logged).
  template <class F>
  bool load_derived(const json_spirit::Value& val, const char* format, F&& read_own)
  {
    LUMO_CHECK_JSON_OBJECT(val, false);
    return Base_Param::load(val) && load_logged(format, [&] { read_own(val.get_obj()); });
  }
};

struct Base_Result {
  bool success = false;

  // "success" is optional (absent keeps the value).
  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

}  // namespace hbase

#endif
