/*
 * Handles the snapshot import-and-clone and snapshot delete requests. Each loads its params and a
 * shell client through open_shell_request, runs its shell steps in order and answers once. A
 * failing step is logged with printable names and answered -32602 through frame.fail. Only a run
 * whose every step succeeded replies success_result().
 */
#include "hadoop/servant/hbase/snapshot_handlers.h"

#include "hadoop/common/hbase/snapshot_param.h"
#include "hadoop/hbase_client/shell_arguments.h"
#include "hadoop/servant/hbase/hbase_request.h"
#include "lumo/exported_factory.h"

// Binds each exported factory name to its handler class.
LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_Import_Snapshot_Servant_Handler, hbase::JSON_RPC_Import_Snapshot_Handler)
LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_Delete_Snapshot_Handler, hbase::JSON_RPC_Delete_Snapshot_Handler)

namespace hbase {

namespace {

// Used both by the argument check and by the import itself, so the two failures give the same log
// line and message.
int refuse_import(Request_Frame& frame, const Import_Snapshot_Param& param)
{
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to import snapshot '%s' from '%s'.\n"),
             shell::printable(param.snapshot).c_str(), shell::printable(param.copy_from).c_str()));
  return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to import snapshot");
}

// Likewise for the clone's argument check and for the clone itself.
int refuse_clone(Request_Frame& frame, const Import_Snapshot_Param& param)
{
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to clone table '%s:%s' from snapshot '%s'.\n"),
             shell::printable(param.clone_namespace).c_str(), shell::printable(param.clone_table).c_str(),
             shell::printable(param.snapshot).c_str()));
  return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to clone a table from snapshot");
}

}  // namespace

int JSON_RPC_Import_Snapshot_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  Import_Snapshot_Param param;
  std::unique_ptr<shell::Client> client =
    open_shell_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, param, nullptr, "Failed to get params");
  // A null client means open_shell_request has answered already, and frame.status() returns the
  // outcome of that answer.
  if (!client)
    return frame.status();
  // Every name is checked before anything is copied: a clone that would
  // be refused leaves no imported copy behind.
  if (!shell::Client::import_arguments_ok(param.snapshot, param.copy_from, param.copy_to, param.user, param.group))
    return refuse_import(frame, param);
  if (!shell::Client::clone_arguments_ok(param.snapshot, param.clone_namespace, param.clone_table))
    return refuse_clone(frame, param);
  // Reached only when every name has passed, so a failure here means the clone was never
  // attempted.
  if (!client->import_snapshot(param.snapshot, param.copy_from, param.copy_to, param.user, param.group,
                               param.chmod, param.mappers))
    return refuse_import(frame, param);
  // A clone that fails after a good import leaves the imported snapshot in place.
  if (!client->clone_snapshot(param.snapshot, param.clone_namespace, param.clone_table))
    return refuse_clone(frame, param);
  return frame.reply(success_result());
}

int JSON_RPC_Delete_Snapshot_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  Delete_Snapshot_Param param;
  std::unique_ptr<shell::Client> client =
    open_shell_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, param, nullptr, "Failed to get params");
  if (!client)
    return frame.status();
  // Any failure, whatever the shell's reason, is answered -32602.
  if (!client->delete_snapshot(param.snapshot)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to delete snapshot '%s'.\n"), shell::printable(param.snapshot).c_str()));
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to delete snapshot");
  }
  return frame.reply(success_result());
}

}  // namespace hbase
