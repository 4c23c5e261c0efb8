/*
 * Serves one HDFS backup request from start to finish. handle_object casts the incoming object to
 * a request. It then runs collect_params (read_params fills the members, then the servant
 * environment is applied), storage_enough and execute_backup in that order. It answers with an
 * error at the first step that fails, or otherwise with the result object. execute_backup opens
 * the job's shared activity record, sets up the backup-set writer from the members, takes
 * snapshots when asked and hands the writer a callback factory. After the run it stores the sizes
 * and end time in both the activity record and the returned metadata.
 */
#include "hadoop/servant/hdfs/hdfs_backup_handler.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <set>

#include "hadoop/common/agent_hadoop_errors.h"
#include "hadoop/common/jmx_namenode_client.h"
#include "hadoop/servant/hdfs/hdfs_backup_callback.h"
#include "hadoop/servant/hdfs/hdfs_snapshot_manager.h"
#include "hadoop/servant/mtf_backup_event_handler.h"
#include "hadoop/servant/request_checks.h"
#include "host/file_backup/make_filter.h"
#include "host/job/job_activity.h"
#include "host/job/job_definition_subtype.h"
#include "host/jsonrpc/json_rpc_alert.h"
#include "host/mtf/compression_name.h"
#include "host/util/posix_time_to_iso8601.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"
#include "lumo/exported_factory.h"
#include "lumo/scoped_deleter.h"
#include "mtf_backup/mtf_backup.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_Backup_Handler, JSON_RPC_Hadoop_Backup_Handler)

namespace {

using json_spirit::FG_NOTHROW;

void append_strings(const json_spirit::Array& from, std::vector<std::string>& to)
{
  // A non-string element makes get_str throw; read_params catches that and fails the whole
  // request.
  for (const json_spirit::Value& v : from)
    to.push_back(v.get_str());  // throws for an element that is not a string
}

void add_alert(json_spirit::Object& result, std::uint64_t id)
{
  add_alert_to_result(result, 7, id, json_spirit::Value::null, 0);
}

}  // namespace

bool subtype_is_incremental(const std::string& subtype)
{
  // An unrecognised subtype string yields the default -1, which matches neither constant, so such
  // a run is not incremental.
  int const value = job_def_subtype_from_string(subtype.c_str(), -1);
  return value == JOB_DEFINITION_SUBTYPE_INCREMENTAL || value == JOB_DEFINITION_SUBTYPE_MERGE;
}

JSON_RPC_Hadoop_Backup_Handler::JSON_RPC_Hadoop_Backup_Handler() = default;
JSON_RPC_Hadoop_Backup_Handler::~JSON_RPC_Hadoop_Backup_Handler() = default;

int JSON_RPC_Hadoop_Backup_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  LUMO_CHECK_JSON_RPC_REQUEST(request != nullptr, -1);
  JSON_RPC_Channel_var channel(sender);
  if (channel.null()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Abort handling JSON-RPC request, requester is gone.\n")));
    return -1;
  }
  // Allocated without throwing, so that running out of memory becomes a -1 return with errno set
  // rather than an exception leaving the handler.
  JSON_RPC_Response* response = new (std::nothrow) JSON_RPC_Response(*request);
  if (response == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  // reply takes ownership of response, so every return below releases it, while response stays
  // usable as a raw pointer for filling the result.
  JSON_RPC_Object_var reply(response);
  if (request->params.type() != json_spirit::obj_type)
    return channel->send_error(JSON_RPC_INVALID_PARAMS, request->id, "Invalid params: params type must be object.",
                               json_spirit::Value::null);
  if (!collect_params(request->params.get_obj()))
    return channel->send_error(JSON_RPC_INVALID_PARAMS, request->id, "Invalid params.", json_spirit::Value::null);

  // The result object is created before the checks so that alerts added by execute_backup go out
  // with the error reply as its data.
  response->result = json_spirit::Object();
  json_spirit::Object& result = response->result.get_obj();
  if (!storage_enough())
    return channel->send_error(JSON_RPC_INTERNAL_ERROR, request->id, "Insufficient capacity.", response->result);
  if (!execute_backup(result))
    return channel->send_error(JSON_RPC_INTERNAL_ERROR, request->id, "Failed to execute backup.", response->result);
  return channel->send(reply);
}

// Only the lists and optional settings need resetting: every other member comes from a required
// key, which read_params either overwrites or fails on.
void JSON_RPC_Hadoop_Backup_Handler::reset()
{
  // One object may serve several requests: each starts from empty lists.
  entries_.clear();
  inclusion_.clear();
  exclusion_.clear();
  cluster_info_ = Cluster_Info();
  io_opts_ = Client_IO_Base::Options();
  channels_ = 1;
  compression_ = COMPR_NONE;
  compression_level_ = 1;
}

bool JSON_RPC_Hadoop_Backup_Handler::collect_params(const json_spirit::Object& params)
{
  if (!read_params(params))
    return false;
  env_.set_servant_env();
  return true;
}

bool JSON_RPC_Hadoop_Backup_Handler::read_params(const json_spirit::Object& params)
{
  reset();
  // Defaults are written before extraction so that FG_NOTHROW keys that are absent from the
  // request leave them in place.
  io_opts_.max_seconds_retry = 600;
  io_opts_.resumption_buffer_size = 10485760;
  io_opts_.server_side_dedup = false;
  try {
    check_no_nul(params);
    check_optional_types(params, {{"channels", json_spirit::int_type},
                                  {"max_seconds_retry", json_spirit::int_type},
                                  {"resumption_buffer_size", json_spirit::int_type},
                                  {"server_side_dedup", json_spirit::bool_type},
                                  {"compression_level", json_spirit::int_type},
                                  {"compression", json_spirit::str_type}});
    const json_spirit::Object* metadata = nullptr;
    const json_spirit::Array* entries = nullptr;
    const json_spirit::Array* inclusion = nullptr;
    const json_spirit::Array* exclusion = nullptr;
    const json_spirit::Object* cluster = nullptr;
    // These are read through 64-bit temporaries and narrowed to size_t afterwards, the type the
    // option fields are cast to.
    std::uint64_t max_seconds_retry = io_opts_.max_seconds_retry;
    std::uint64_t resumption_buffer_size = io_opts_.resumption_buffer_size;
    // Keys without FG_NOTHROW are required, and a missing one throws into the catch below, which
    // returns false. check_optional_types has already rejected optional keys of the wrong type.
    json_spirit::extract_or_throw(params)("pool_uuid", pool_uuid_)("device_uuid", device_uuid_)(
      "host_uuid", host_uuid_)("minor_resource_id", minor_resource_id_)("definition_uuid", definition_uuid_)(
      "uuid", uuid_)("subtype", subtype_)("last_seq", last_seq_)("metadata", metadata)("entries", entries)(
      "inclusion", inclusion)("exclusion", exclusion)("cluster_info", cluster)("snapshot", snapshot_)(
      "channels", channels_, FG_NOTHROW)("max_seconds_retry", max_seconds_retry, FG_NOTHROW)(
      "resumption_buffer_size", resumption_buffer_size, FG_NOTHROW)(
      "server_side_dedup", io_opts_.server_side_dedup, FG_NOTHROW)(
      "storage_reserved_bytes", storage_reserved_bytes_)("storage_reserved_percent", storage_reserved_percent_)(
      "uri_prefix", uri_prefix_)("compression_level", compression_level_, FG_NOTHROW);
    io_opts_.max_seconds_retry = static_cast<std::size_t>(max_seconds_retry);
    io_opts_.resumption_buffer_size = static_cast<std::size_t>(resumption_buffer_size);

    const std::string* compression = nullptr;
    // This key is optional and read without throwing; when it is absent the pointer stays null and
    // no compression is chosen.
    json_spirit::extract(params)("compression", compression);
    compression_ = compression == nullptr
                     ? COMPR_NONE
                     : compression_name_to_value(compression->c_str(), static_cast<int>(compression->size()));

    metadata_.set_metadata(*metadata);
    // Each entry's path segments are checked as soon as the list is read, before the filter lists;
    // a refused entry throws into the catch.
    append_strings(*entries, entries_);
    for (const std::string& entry : entries_)
      check_path_segments("entries", entry);
    append_strings(*inclusion, inclusion_);
    append_strings(*exclusion, exclusion_);

    cluster_info_.extract(*cluster);

    // This completes io_opts_; execute_backup later copies its rate limits and retry time into
    // cluster_info_.
    extract_storage_options(params, io_opts_);

    const json_spirit::Object* env_obj = nullptr;
    json_spirit::extract_or_throw(params)("env", env_obj);
    // Replaced with a fresh object, so that nothing loaded for an earlier request survives a
    // partial load.
    env_ = hadoop::Servant_ENV();
    if (!env_.load(json_spirit::Value(*env_obj))) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load env for servant.\n")));
      return false;
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to collect backup params: %C\n"), e.what()));
    return false;
  }
  return true;
}

bool JSON_RPC_Hadoop_Backup_Handler::storage_enough()
{
  // Capacity is checked only for snapshot runs; without snapshots this check always passes.
  if (!snapshot_)
    return true;
  JMX_NameNode_Client jmx;
  if (!jmx.init(cluster_info_)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init jmx client.\n")));
    return false;
  }
  json_spirit::Object state;
  if (!jmx.get_fs_name_system_state(state)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get NameNode Info.\n")));
    return false;
  }
  try {
    std::uint64_t total = 0;
    std::uint64_t remaining = 0;
    // Both counters must be present in the NameNode state, or extraction throws into the catch
    // below.
    json_spirit::extract_or_throw(state)("CapacityTotal", total)("CapacityRemaining", remaining);
    if (remaining < storage_reserved_bytes_) {
      ACE_ERROR((LM_ERROR,
                 ACE_TEXT("Not enough hdfs storage for snapshot backup, user reserved bytes is %Q, but remain bytes "
                          "is %Q.\n"),
                 static_cast<ACE_UINT64>(storage_reserved_bytes_), static_cast<ACE_UINT64>(remaining)));
      return false;
    }
    // Widened so that a petabyte-sized remainder times 100 cannot wrap.
    std::uint64_t const percent =
      total == 0 ? 0 : static_cast<std::uint64_t>(static_cast<unsigned __int128>(remaining) * 100 / total);
    if (percent < storage_reserved_percent_) {
      ACE_ERROR((LM_ERROR,
                 ACE_TEXT("Not enough hdfs storage for snapshot backup, user reserved percentage is %Q%%, but remain "
                          "percentage is %Q%%.\n"),
                 static_cast<ACE_UINT64>(storage_reserved_percent_), static_cast<ACE_UINT64>(percent)));
      return false;
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get capacity info, %C\n"), e.what()));
    return false;
  }
  return true;
}

bool JSON_RPC_Hadoop_Backup_Handler::execute_backup(json_spirit::Object& result)
{
  Job_Activity_Handle act;
  // The activity handle is closed on every return path, including the early failures, through this
  // deleter.
  auto close_act = make_deleter([&act] { act.close(); });
  // An empty definition uuid, a failed open and a record whose magic does not match all count as
  // having no activity record.
  if (definition_uuid_.empty() || act.open(definition_uuid_.c_str(), false, true, 0750) != 0 ||
      act->magic.load() != Job_Activity::MAGIC) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get Job_Activity_Handle for def %C.\n"), definition_uuid_.c_str()));
    return false;
  }

  MTF_Backup_Event_Handler* handler = new (std::nothrow) MTF_Backup_Event_Handler(act.get());
  if (handler == nullptr) {
    errno = ENOMEM;
    return false;
  }
  MTF::Event_Handler_var handler_var(handler);

  // The snapshot manager outlives the writer: the callbacks translate
  // paths through it until the writer is gone.
  HDFS_Snapshot_Manager_var snap_mgr;
  std::unique_ptr<MTF::IFilter> filter;  // the writer holds it by address
  // Declared after snap_mgr and filter, so it is destroyed before both of them.
  MTF_Backup writer(handler_var, metadata_, MTF::Log_Callback_var());

  // Built from the exclusion and inclusion lists; the writer receives only its address, below.
  if (!file_backup::make_filter(exclusion_, inclusion_, filter)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to make filter\n")));
    return false;
  }
  for (const std::string& entry : entries_)
    writer.add_source(entry);
  writer.pool_uuid(pool_uuid_);
  writer.device_uuid(device_uuid_);
  writer.host_uuid(host_uuid_);
  writer.minor_resource_id(minor_resource_id_);
  writer.uuid(uuid_);
  writer.seq(static_cast<std::uint32_t>(last_seq_));
  writer.uri_prefix(uri_prefix_);
  writer.channel_num(static_cast<std::size_t>(channels_));
  writer.extra_client_io_opts(io_opts_);
  writer.filter(filter.get());
  writer.compression(compression_to_mtf(compression_));
  writer.compression_level(compression_level_);
  writer.incremental(subtype_is_incremental(subtype_));

  // These are copied before the snapshot manager is initialised from cluster_info_, and the
  // factory reads the same object. So every HDFS connection of the run gets the request's rate
  // limits and retry time.
  cluster_info_.rate_limits = io_opts_.rate_limits;
  cluster_info_.max_seconds_retry = static_cast<std::int64_t>(io_opts_.max_seconds_retry);

  if (snapshot_) {
    snap_mgr.reset(new (std::nothrow) HDFS_Snapshot_Manager);
    if (!snap_mgr) {
      errno = ENOMEM;
      return false;
    }
    if (!snap_mgr->init(cluster_info_)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init snapshot manager.\n")));
      return false;
    }
    std::set<std::string> dirs;
    // Failing to list the directories and finding none are treated alike: a snapshot run with
    // nothing snapshottable is refused with an alert.
    if (!snap_mgr->get_snapshottable_dirs(entries_, dirs) || dirs.empty()) {
      add_alert(result, AGENT_HADOOP_ERROR_FAILED_TO_GET_SNAPSHOTTABLE_DIRS);
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get snapshottable dirs.\n")));
      return false;
    }
    // A run whose servant died left its snapshots: they are of no use now.
    snap_mgr->remove_leftovers(definition_uuid_, dirs);
    if (!snap_mgr->create_snapshot(definition_uuid_, dirs)) {
      add_alert(result, AGENT_HADOOP_ERROR_FAILED_TO_CREATE_SNAPSHOT);
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to create snapshot.\n")));
      return false;
    }
  }

  // snap_mgr stays empty for a non-snapshot run, and the callbacks then use the live paths.
  HDFS_Backup_Callback_Factory* factory =
    new (std::nothrow) HDFS_Backup_Callback_Factory(cluster_info_, act.get(), snap_mgr, true);
  if (factory == nullptr) {
    errno = ENOMEM;
    return false;
  }
  writer.callback_factory(MTF::IBackup_Callback_Factory_var(factory));

  if (!writer.backup(std::string())) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to backup hadoop\n")));
    return false;
  }
  // A failed backup returns above without deleting the snapshots; the next run of the same
  // definition clears them through remove_leftovers.
  if (snap_mgr && !snap_mgr->delete_snapshot()) {
    add_alert(result, AGENT_HADOOP_ERROR_FAILED_TO_DELETE_SNAPSHOT);
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to delete HDFS snapshot.\n")));
    return false;
  }

  // The sizes go both to the shared activity record and to the metadata sent back in the reply.
  act->size.store(writer.size());
  act->set_size.store(writer.set_size());
  act->set_storage_size.store(writer.set_storage_size());
  metadata_.set_source_size(writer.size());
  metadata_.set_backup_set_size(writer.set_size());
  metadata_.set_backup_set_storage_size(writer.set_storage_size());

  // One timestamp serves as the activity's last run time and, once formatted, as the metadata end
  // time.
  std::time_t const now = std::time(nullptr);
  act->last_run_time.store(now);
  metadata_.set_end_time(POSIX_Time_To_ISO8601(now, "%Y-%m-%d %H:%M:%S").c_str());
  result["metadata"] = metadata_.val();
  return true;
}
