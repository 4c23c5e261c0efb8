/*
 * Handles WAL replay. The request's directories and every item's time window are checked first.
 * The items then go to run_items_and_reply, which runs handle_item on scheduler worker threads.
 * Each worker builds the table's HFile output path, runs the replay through its own shell client
 * and, under mutex_, files the table in the replayed or the failed list of wal_result_. The params
 * and the result live in members, so they are reset at the start of each request and shared by all
 * of its workers.
 */
#include "hadoop/servant/hbase/wal_replay_handler.h"

#include "hadoop/hbase_client/shell_arguments.h"
#include "hadoop/servant/hbase/hbase_request.h"
#include "hadoop/servant/hbase/parallel_items.h"
#include "lumo/exported_factory.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_WAL_Replay_Servant_Handler, hbase::JSON_RPC_WAL_Replay_Handler)

namespace hbase {

namespace {

// Task names become "wal_replay_<namespace>_<table>". The enqueue format takes namespace and
// table; the activation format takes thread count and item count.
const Parallel_Texts REPLAY_TEXTS = {"wal_replay", "Failed to enqueue task of replay WAL log for HBase table '%s:%s'.\n",
                                     "Activating %d thread(s) to replay WAL logs, chunk(s) count = %Q.\n"};

// False (logged) for an item whose window bound is not a time.
bool window_ok(const Replay_WAL_Log_Param::Item& item)
{
  // Both bounds must be positive; the end is not compared with the start here.
  if (item.wal_start_ms_timestamp > 0 && item.wal_end_ms_timestamp > 0)
    return true;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Refused WAL window of HBase table '%s:%s': start %q, end %q.\n"),
             shell::printable(item.hbase_namespace).c_str(), shell::printable(item.table).c_str(),
             static_cast<ACE_INT64>(item.wal_start_ms_timestamp), static_cast<ACE_INT64>(item.wal_end_ms_timestamp)));
  return false;
}

}  // namespace

int JSON_RPC_WAL_Replay_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  // Clears whatever a previous request left, since the workers read these members and append to
  // them.
  wal_param_ = Replay_WAL_Log_Param();
  wal_result_ = Replay_WAL_Log_Result();
  Request_Frame frame;
  if (!open_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, wal_param_, "Failed to load params.\n",
                    "Failed to load params"))
    return frame.status();
  // Both directories are checked before any item, so one bad path refuses the whole request with
  // nothing started.
  if (!tool_path_ok("WAL directory", wal_param_.wal_log_dir_path) ||
      !tool_path_ok("HFile directory", wal_param_.export_dir_path))
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Invalid WAL or export directory");
  // A single bad window refuses the whole request, and no table is replayed.
  for (const Replay_WAL_Log_Param::Item& item : wal_param_.items)
    if (!window_ok(item))
      return frame.fail(JSON_RPC_INVALID_PARAMS, "Invalid WAL time window");
  return run_items_and_reply(frame, wal_param_, wal_result_, REPLAY_TEXTS,
                             [this](const Replay_WAL_Log_Param::Item& i) { return handle_item(i); });
}

Task_Base::Error JSON_RPC_WAL_Replay_Handler::handle_item(const Replay_WAL_Log_Param::Item& item)
{
  HFile_Item hfiles;
  hfiles.hbase_namespace = item.hbase_namespace;
  hfiles.table = item.table;
  hfiles.set_path(wal_param_.export_dir_path);
  hfiles.set_wal_time(item.wal_start_ms_timestamp, item.wal_end_ms_timestamp);

  // A client is made per item on the worker thread, so workers never share a shell client.
  std::unique_ptr<shell::Client> const client =
    shell::make_servant_client(wal_param_.info, wal_param_.process_flags());
  // The framework of the request is not passed on: the replay always runs
  // in the servant's own process space.
  bool const replayed = client && client->replay_wal_log(wal_param_.wal_log_dir_path, hfiles.path,
                                                         item.hbase_namespace, item.table,
                                                         item.wal_start_ms_timestamp, item.wal_end_ms_timestamp, "local");
  // The lock is taken after the replay, so tables run in parallel and only the bookkeeping is
  // serialized. If the lock cannot be taken, the item returns CODE_FAILED and is recorded in
  // neither list.
  ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, mutex_, Task_Base::CODE_FAILED);
  if (!replayed) {
    wal_result_.failed_items.push_back(std::move(hfiles));
    ACE_ERROR((LM_ERROR,
               ACE_TEXT("Failed to replay WAL log for the HBase table '%s:%s'. wal_start_time: %q, wal_end_time: %q.\n"),
               item.hbase_namespace.c_str(), item.table.c_str(), static_cast<ACE_INT64>(item.wal_start_ms_timestamp),
               static_cast<ACE_INT64>(item.wal_end_ms_timestamp)));
    return Task_Base::CODE_FAILED;
  }
  wal_result_.items.push_back(std::move(hfiles));
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("Processed %B/%B.\n"), wal_result_.items.size(), wal_param_.items.size()));
  return Task_Base::CODE_SUCCESS;
}

}  // namespace hbase
