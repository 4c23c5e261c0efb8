/*
 * Loads and dumps the request base that every HBase request shares and the success flag of a
 * reply. A failed load returns false with one logged line instead of an exception.
 */
#include "hadoop/common/hbase/hbase_param.h"

#include <ace/Log_Msg.h>


#include "host/process/text_process_handler.h"
#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hbase {

bool Base_Param::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  const json_spirit::Object* info_obj = nullptr;
  return load_logged("Failed to load hbase::Base_Param from JSON: %s\n",
                     [&] {
                       // info_obj stays null unless this extraction succeeds. The && below
                       // dereferences it only after load_logged has returned true.
                       json_spirit::extract_or_throw(val.get_obj())("info", info_obj)("logging", logging,
                                                                                      json_spirit::FG_NOTHROW);
                     }) &&
         info.load(json_spirit::Value(*info_obj));
}

json_spirit::Object Base_Param::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("info", info.dump())("logging", logging);
  return obj;
}

unsigned int Base_Param::process_flags() const
{
  return logging ? static_cast<unsigned int>(Text_Process_Handler::TPHF_LOG_CMD) : 0u;
}

bool Base_Result::load(const json_spirit::Value& val)
{
  return load_logged("Failed to load Base_Result from JSON: %s\n",
                     [&] { json_spirit::extract(val.get_obj())("success", success); });
}

json_spirit::Object Base_Result::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("success", success);
  return obj;
}

}  // namespace hbase
