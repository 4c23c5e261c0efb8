/*
 * Serves the HBase export-snapshot request. handle_object resets the per-request members, loads
 * the params and checks the export directory, then hands every table to run_items_and_reply, which
 * calls handle_snapshot_item on worker threads. Each item builds its own shell client, creates the
 * snapshot, reads its listed creation time and exports it to HDFS. A scope deleter then removes
 * the snapshot. Successful items are appended to result_ under mutex_, since items run
 * concurrently.
 */
#include "hadoop/servant/hbase/export_snapshot_handler.h"

#include <ctime>

#include "hadoop/hbase_client/shell_arguments.h"
#include "hadoop/servant/hbase/hbase_request.h"
#include "hadoop/servant/hbase/parallel_items.h"
#include "lumo/exported_factory.h"
#include "lumo/path.h"
#include "lumo/time_format.h"

// Provides the exported make and gobble functions declared in the header.
LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_Export_Snapshot_Servant_Handler, hbase::JSON_RPC_Export_Snapshot_Handler)

namespace hbase {

namespace {

// Parallel-run texts: the item noun, the enqueue-failure format taking namespace and table, and
// the activation format taking a thread count and an item count.
const Parallel_Texts EXPORT_TEXTS = {
  "snapshot", "Failed to enqueue task of handling snapshot for HBase table '%s:%s'.\n",
  "Activating %d thread(s) to create and export snapshots, count = %Q.\n"};

// The snapshot's creation time as the shell lists it; the time taken just
// after its creation when the listing has no such row.
std::string snapshot_create_time(const shell::Client& client, const Snapshot_Param::Item& item)
{
  // The fallback time is taken before the listing call, so it stays close to the snapshot's
  // creation.
  POSIX_Time_Format<32, true> const now(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
  std::string time = now.c_str();
  auto const listed = client.list_table_snapshot(item.hbase_namespace, item.table);
  if (!listed) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list snapshots of table '%s:%s'.\n"), item.hbase_namespace.c_str(),
               item.table.c_str()));
    return time;
  }
  // Matched by snapshot name only; the first match wins.
  for (const Client::Snapshot_Info& info : *listed)
    if (info.snapshot == item.snapshot)
      return info.create_time;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get snapshot info of table '%s:%s'.\n"), item.hbase_namespace.c_str(),
             item.table.c_str()));
  return time;
}

}  // namespace

int JSON_RPC_Export_Snapshot_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  // Reset first, so nothing from an earlier request reaches this reply.
  param_ = Snapshot_Param();
  result_ = Snapshot_Result();
  Request_Frame frame;
  if (!open_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, param_, "Failed to load snapshot params.\n",
                    "Failed to get params"))
    return frame.status();
  // Checked once here rather than after every table's snapshot was taken.
  if (!tool_path_ok("export directory", param_.export_snapshot_dir_path))
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Invalid export_snapshot_dir_path");
  return run_items_and_reply(frame, param_, result_, EXPORT_TEXTS,
                             [this](const Snapshot_Param::Item& i) { return handle_snapshot_item(i); });
}

Task_Base::Error JSON_RPC_Export_Snapshot_Handler::handle_snapshot_item(const Snapshot_Param::Item& item)
{
  // Each worker makes its own client, so no client is shared between threads.
  std::unique_ptr<shell::Client> const client = shell::make_servant_client(param_.info, param_.process_flags());
  if (!client) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Out of memory for the client of HBase table '%s:%s'.\n"),
               item.hbase_namespace.c_str(), item.table.c_str()));
    return Task_Base::CODE_FAILED;
  }
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("Snapshot for hbase table '%s:%s'.\n"), item.hbase_namespace.c_str(),
             item.table.c_str()));
  if (!client->create_snapshot(item.hbase_namespace, item.table, item.snapshot)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to create snapshot '%s' for HBase table '%s:%s'.\n"),
               item.snapshot.c_str(), item.hbase_namespace.c_str(), item.table.c_str()));
    return Task_Base::CODE_FAILED;
  }
  // Whatever happens next, no snapshot of the request stays in HBase.
  auto const delete_snapshot = make_deleter([&client, &item] {
    if (!client->delete_snapshot(item.snapshot))
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to delete HBase snapshot '%s'.\n"), item.snapshot.c_str()));
  });

  Snapshot_Result::Item entry;
  entry.hbase_namespace = item.hbase_namespace;
  entry.table = item.table;
  entry.snapshot = item.snapshot;
  // Read while the snapshot still exists; the deleter removes it only when the function returns.
  entry.snapshot_create_time = snapshot_create_time(*client, item);
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("Snapshot '%s' create time is '%s'.\n"), item.snapshot.c_str(),
             entry.snapshot_create_time.c_str()));
  // Joined with '/', for example export dir /exp and snapshot s1 give /exp/s1.
  entry.export_hdfs_path = lumo::Path_T<char>(param_.export_snapshot_dir_path, item.snapshot.c_str(), '/', false).str();
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("Export snapshot '%s' for hbase table '%s:%s'.\n"), item.snapshot.c_str(),
             item.hbase_namespace.c_str(), item.table.c_str()));
  if (!client->export_snapshot(item.snapshot, entry.export_hdfs_path)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to export HBase snapshot '%s' to HDFS '%s'.\n"), item.snapshot.c_str(),
               entry.export_hdfs_path.c_str()));
    return Task_Base::CODE_FAILED;
  }
  // If the lock cannot be taken, the item reports failure even though its export succeeded; the
  // snapshot is still deleted.
  ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, mutex_, Task_Base::CODE_FAILED);
  result_.items.push_back(std::move(entry));
  // The count is the number of results so far, so it shows progress rather than this item's
  // position.
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("Processed %B/%B.\n"), result_.items.size(), param_.items.size()));
  return Task_Base::CODE_SUCCESS;
}

}  // namespace hbase
