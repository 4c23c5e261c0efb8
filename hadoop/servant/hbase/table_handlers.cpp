/*
 * Four handlers for HBase shell requests. Each builds a Request_Frame and loads its params and a
 * shell client with open_shell_request, returning frame.status() when that fails because the frame
 * was answered already. Create-namespace, drop-table and load-hfile reply success_result() or a
 * -32602 error. WAL roll always replies with a Base_Result whose success is the shell's outcome.
 */
#include "hadoop/servant/hbase/table_handlers.h"

#include "hadoop/common/hbase/table_param.h"
#include "hadoop/common/hbase/wal_param.h"
#include "hadoop/hbase_client/shell_arguments.h"
#include "hadoop/servant/hbase/hbase_request.h"
#include "lumo/exported_factory.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_Create_Namespace_Handler, hbase::JSON_RPC_Create_Namespace_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_Drop_Table_Servant_Handler, hbase::JSON_RPC_Drop_Table_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_Load_Incr_HFile_Handler, hbase::JSON_RPC_Load_Incr_HFile_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_WAL_Roll_Servant_Handler, hbase::JSON_RPC_WAL_Roll_Handler)

namespace hbase {

int JSON_RPC_Create_Namespace_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  Create_Namespace_Param param;
  std::unique_ptr<shell::Client> client =
    open_shell_request(frame, sender, obj, "Invalid params: params type must be object.", param, nullptr,
                    "Failed to get params");
  if (!client)
    return frame.status();
  // All namespaces of the request go in one call. A failure is not logged here, and it refuses the
  // whole request.
  if (!client->create_namespace(param.namespaces))
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to create HBase namespace");
  return frame.reply(success_result());
}

int JSON_RPC_Drop_Table_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  Drop_Table_Param param;
  std::unique_ptr<shell::Client> client =
    open_shell_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, param, nullptr, "Failed to get params");
  if (!client)
    return frame.status();
  // The printable forms are made once and used by both log lines; the shell calls get the raw
  // names.
  std::string const ns = shell::printable(param.hbase_namespace);
  std::string const table = shell::printable(param.table);
  // A failed disable returns before drop_table, so drop is attempted only on a disabled table.
  if (!client->disable_table(param.hbase_namespace, param.table)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to disable table '%s:%s'.\n"), ns.c_str(), table.c_str()));
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to disable table");
  }
  // A drop that fails after a good disable leaves the table disabled.
  if (!client->drop_table(param.hbase_namespace, param.table)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to drop table '%s:%s'.\n"), ns.c_str(), table.c_str()));
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to drop table");
  }
  return frame.reply(success_result());
}

int JSON_RPC_Load_Incr_HFile_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  Load_Incr_HFile_Param param;
  std::unique_ptr<shell::Client> client =
    open_shell_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, param, nullptr, "Failed to get params");
  if (!client)
    return frame.status();
  // The path and target names are made printable only for the log; the client receives them
  // unchanged.
  if (!client->load_incremental_hfiles(param.path, param.target_namespace, param.target_table)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load incremental hfiles from '%s' to '%s:%s'.\n"),
               shell::printable(param.path).c_str(), shell::printable(param.target_namespace).c_str(),
               shell::printable(param.target_table).c_str()));
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to load incr hfiles");
  }
  return frame.reply(success_result());
}

int JSON_RPC_WAL_Roll_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  WAL_Roll_Param param;
  std::unique_ptr<shell::Client> client =
    open_shell_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, param, "Failed to load params.\n",
                    "Failed to load params");
  if (!client)
    return frame.status();
  Base_Result result;
  // A failed roll is not an error reply: the requester gets {"success": false} and must check it.
  result.success = client->wal_roll(param.region_server_names, param.flush);
  return frame.reply(result.dump());
}

}  // namespace hbase
