/*
 * Shared pieces of the HBase servant handlers: the params error text, client creation that answers
 * the request itself on failure, and a bare success reply.
 */
#include "hadoop/servant/hbase/hbase_request.h"

#include <cerrno>

namespace hbase {

const char* const PARAMS_MUST_BE_OBJECT = "Invalid request, params must be object";

std::unique_ptr<shell::Client> open_client(Request_Frame& frame, const Base_Param& param)
{
  std::unique_ptr<shell::Client> client = shell::make_servant_client(param.info, param.process_flags());
  if (!client) {
    // errno is set before refusing, so the failure reads as out of memory.
    errno = ENOMEM;
    frame.refuse(JSON_RPC_INTERNAL_ERROR, "Internal error, out of memory.");
  }
  return client;
}

json_spirit::Value success_result()
{
  Base_Result result;
  result.success = true;
  return result.dump();
}

}  // namespace hbase
