/*
 * Serves one restore request. handle_object checks the request, then collect_params and
 * collect_set_params fill the handler's fields. Each read resets the request fields, parses and
 * validates them, applies the servant environment and caps the replica count through a JMX query
 * to the NameNode. execute_restore opens the definition's job activity record and builds an
 * MTF_Restore. It wires in a converter chain (the request's path conversion, an entry counter,
 * then the existing-file policy) and an HDFS restore callback factory, runs the restore and writes
 * the sizes back to the activity. Every failure is logged and answered with a JSON-RPC error.
 */
#include "hadoop/servant/hdfs/restore_handler.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>

#include "hadoop/common/existing_handler.h"
#include "hadoop/common/jmx_namenode_client.h"
#include "hadoop/servant/hdfs/hdfs_restore_callback.h"
#include "hadoop/servant/mtf_restore_event_handler.h"
#include "hadoop/servant/request_checks.h"
#include "host/job/job_activity.h"
#include "host/mtf/fs/chain_path_converter.h"
#include "json_spirit/extract.h"
#include "lumo/exported_factory.h"
#include "lumo/scoped_deleter.h"
#include "mtf_backup/mtf_restore.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_Hadoop_Restore_Handler, JSON_RPC_Hadoop_Restore_Handler)

namespace {

// Echoes the request's id with no error data; its return value is what handle_object returns.
int reply_error(JSON_RPC_Channel_var& channel, const JSON_RPC_Request& request, int code, const char* message)
{
  return channel->send_error(code, request.id, message, json_spirit::Value::null);
}

// Counts the entries the path conversion keeps (before the existing-file
// policy, whose skips are a normal outcome), so that a conversion that
// keeps none (a strip deeper than every path) fails the restore instead of
// succeeding with nothing done.
class Kept_Entry_Counter : public MTF_FS::Chain_Path_Converter<Kept_Entry_Counter> {
public:
  // convert_i leaves the path untouched and always returns E_OK, so this stage only counts.
  explicit Kept_Entry_Counter(const MTF_FS::IPath_Converter_var& pre) : Chain_Path_Converter(pre), kept_(0) {}

  MTF::Error_Code convert_i(std::string&, std::int64_t, bool) const
  {
    ++kept_;
    return MTF::E_OK;
  }

  std::uint64_t kept() const { return kept_; }

private:
  // Atomic so that the count stays right if convert_i runs on several threads; mutable because
  // convert_i is const.
  mutable std::atomic<std::uint64_t> kept_;
};

}  // namespace

JSON_RPC_Hadoop_Restore_Handler::JSON_RPC_Hadoop_Restore_Handler() = default;
JSON_RPC_Hadoop_Restore_Handler::~JSON_RPC_Hadoop_Restore_Handler() = default;

int JSON_RPC_Hadoop_Restore_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  JSON_RPC_Channel_var channel(sender);
  // Without a channel no reply can be sent, so the call returns -1.
  if (channel.null()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Abort handling JSON-RPC request, requester is gone.\n")));
    return -1;
  }
  JSON_RPC_Request* request = json_rpc_cast<JSON_RPC_Request>(obj);
  // An object that is not a request has no id to echo, so the error carries a null id.
  if (request == nullptr)
    return channel->send_error(JSON_RPC_INVALID_REQUEST, json_spirit::Value::null, "Invalid request.",
                               json_spirit::Value::null);
  JSON_RPC_Response* response = new (std::nothrow) JSON_RPC_Response(*request);
  if (response == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  JSON_RPC_Object_var reply(response);
  if (request->params.type() != json_spirit::obj_type)
    return reply_error(channel, *request, JSON_RPC_INVALID_PARAMS, "Invalid params: params type must be object.");
  const json_spirit::Object& params = request->params.get_obj();
  // The backup-set parameters are read only if the request parameters succeed.
  if (!collect_params(params) || !collect_set_params(params))
    return reply_error(channel, *request, JSON_RPC_INVALID_PARAMS, "Invalid params.");
  // Set to an empty object before the restore, so a success replies {} unless execute_restore
  // writes into it.
  response->result = json_spirit::Object();
  if (!execute_restore(response->result.get_obj()))
    return reply_error(channel, *request, JSON_RPC_INTERNAL_ERROR, "Failed to execute restore.");
  return channel->send(reply);
}

bool JSON_RPC_Hadoop_Restore_Handler::collect_params(const json_spirit::Object& params)
{
  if (!read_params(params))
    return false;
  // set_servant_env and cap_replicas run only after every parameter has parsed. cap_replicas
  // throws on a bean without "NumLiveDataNodes", and that is caught here.
  try {
    env_.set_servant_env();
    cap_replicas(requested_replicas_);
    return true;
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to collect restore params: %s\n"), e.what()));
    return false;
  }
}

bool JSON_RPC_Hadoop_Restore_Handler::read_params(const json_spirit::Object& params)
{
  try {
    // Each request starts from what it carries itself.
    concurrent_ = 1;
    io_opts_ = Client_IO_Base::Options();
    // Defaults of 600 seconds of retry and a 10485760-byte resumption buffer; the request may
    // override both.
    io_opts_.max_seconds_retry = 600;
    io_opts_.resumption_buffer_size = 10485760;
    cluster_info_ = Cluster_Info();
    path_conv_params_ = Path_Converter_Params();
    // Both checks throw on refusal, and the catch below turns that into false.
    check_no_nul(params);
    check_optional_types(params, {{"concurrent", json_spirit::int_type},
                                  {"max_seconds_retry", json_spirit::int_type},
                                  {"resumption_buffer_size", json_spirit::int_type},
                                  {"restore_select", json_spirit::array_type},
                                  {"channels", json_spirit::int_type}});

    const json_spirit::Object* conv = nullptr;
    const json_spirit::Object* cluster = nullptr;
    std::uint64_t policy = 0;
    // The locals start from the defaults just set, so an optional key the request omits
    // (FG_NOTHROW) leaves its default.
    std::uint64_t concurrent = concurrent_;
    std::uint64_t max_seconds_retry = io_opts_.max_seconds_retry;
    std::uint64_t resumption_buffer_size = io_opts_.resumption_buffer_size;
    std::int64_t replicas = 0;
    // Every key without FG_NOTHROW is required, and a missing one throws. conv and cluster point
    // into params, so they are only used while params lives.
    json_spirit::extract_or_throw(params)("target_location", location_)("definition_uuid", definition_uuid_)(
        "path_converter_params", conv)("existing_policy", policy)("cluster_info", cluster)(
        "standalone", standalone_)("restore_type", restore_type_)("clear_hive_partitions", clear_hive_partitions_)(
        "concurrent", concurrent, json_spirit::FG_NOTHROW)("max_seconds_retry", max_seconds_retry,
                                                            json_spirit::FG_NOTHROW)(
        "resumption_buffer_size", resumption_buffer_size, json_spirit::FG_NOTHROW)("replicas", replicas);
    check_no_control_chars("target_location", location_);
    check_target_location("target_location", location_);
    existing_policy_ = checked_existing_policy(policy);
    // The 64-bit values are narrowed to size_t here.
    concurrent_ = static_cast<std::size_t>(concurrent);
    io_opts_.max_seconds_retry = static_cast<std::size_t>(max_seconds_retry);
    io_opts_.resumption_buffer_size = static_cast<std::size_t>(resumption_buffer_size);

    // entries_ points into the request's params rather than holding a copy.
    json_spirit::extract(params)("restore_select", entries_);
    // Dereferenced without a null check because extract_or_throw above required both keys.
    path_conv_params_ << *conv;
    cluster_info_.extract(*cluster);

    extract_storage_options(params, io_opts_);

    // env is required, and each request loads it into a freshly reset Servant_ENV.
    const json_spirit::Value* env_val = json_spirit::object_get_value(params, "env");
    if (env_val == nullptr)
      throw std::runtime_error("env is missing");
    env_ = hadoop::Servant_ENV();
    if (!env_.load(*env_val)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load env for servant.\n")));
      return false;
    }
    // The value is narrowed to int16_t here; the cap against live DataNodes happens in
    // cap_replicas.
    requested_replicas_ = static_cast<std::int16_t>(replicas);
    return true;
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to collect restore params: %s\n"), e.what()));
    return false;
  }
}

void JSON_RPC_Hadoop_Restore_Handler::cap_replicas(std::int16_t requested)
{
  // A fresh JMX client bound from cluster_info_, separate from the restore's own connections.
  JMX_NameNode_Client jmx;
  json_spirit::Object bean;
  if (!jmx.init(cluster_info_) || !jmx.get_fs_name_system(bean)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get fs name system\n")));
    replicas_ = 0;
    return;
  }
  std::int64_t live = 0;
  json_spirit::extract_or_throw(bean)("NumLiveDataNodes", live);
  // A request for 3 with 2 live DataNodes gives 2, and a request for 0 stays 0.
  replicas_ = std::min(static_cast<std::int16_t>(live), requested);
}

bool JSON_RPC_Hadoop_Restore_Handler::collect_set_params(const json_spirit::Object& params)
{
  try {
    std::uint64_t incarnation = 0;
    // channels defaults to 1 when absent; every other key here is required.
    std::int32_t channels = 1;
    json_spirit::extract_or_throw(params)("pool_uuid", pool_uuid_)("backup_host_uuid", backup_host_uuid_)(
        "backup_minor_resource_id", backup_minor_resource_id_)("incarnation", incarnation)(
        "backup_seq", backup_seq_)("uri_prefix", uri_prefix_)("channels", channels, json_spirit::FG_NOTHROW);
    incarnation_ = static_cast<std::uint32_t>(incarnation);
    channels_ = static_cast<std::size_t>(static_cast<std::int64_t>(channels));
    return true;
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to collect restore sets params: %s\n"), e.what()));
    return false;
  }
}

bool JSON_RPC_Hadoop_Restore_Handler::execute_restore(json_spirit::Object& /*result*/)
{
  Job_Activity_Handle handle;
  // Closes the activity handle on every return path.
  auto close_handle = make_deleter([&handle] { handle.close(); });
  // An empty uuid, a failed open, no record or an invalid one all fail the restore.
  if (definition_uuid_.empty() || handle.open(definition_uuid_.c_str(), false, true, 0750) != 0 ||
      handle.get() == nullptr || !handle->valid()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get Job_Activity_Handle for def %s.\n"), definition_uuid_.c_str()));
    return false;
  }
  Job_Activity* act = handle.get();
  // Zeroed first, so a failed restore leaves zeros rather than an earlier run's numbers. They are
  // set again only after a success.
  act->size = 0;
  act->set_size = 0;
  act->set_storage_size = 0;

  // The request's retry time and rate limits are copied into the cluster info that the policy and
  // the callbacks receive.
  cluster_info_.max_seconds_retry = static_cast<std::int64_t>(io_opts_.max_seconds_retry);
  cluster_info_.rate_limits = io_opts_.rate_limits;

  MTF_Restore_Event_Handler* handler = new (std::nothrow) MTF_Restore_Event_Handler(act);
  if (handler == nullptr) {
    errno = ENOMEM;
    return false;
  }
  MTF::Event_Handler_var handler_var(handler);
  MTF_Restore restore(handler_var, MTF::Log_Callback_var());
  restore.backup_uri_prefix(uri_prefix_);
  restore.pool_uuid(pool_uuid_, false);
  restore.target_location(location_);
  restore.definition_uuid(definition_uuid_);
  restore.backup_host_uuid(backup_host_uuid_);
  restore.backup_minor_resource_id(backup_minor_resource_id_);
  restore.seq(static_cast<std::uint32_t>(backup_seq_));
  restore.restore_select(entries_);
  restore.extra_client_io_opts(io_opts_);
  restore.incarnation(incarnation_);
  restore.channel_num(channels_);
  restore.concurrent(concurrent_);
  // The policy gets the cluster record so that its lookups use the
  // cluster's credentials and follow a NameNode failover.
  Kept_Entry_Counter* const counter = new (std::nothrow) Kept_Entry_Counter(make_path_converter(path_conv_params_));
  if (counter == nullptr) {
    errno = ENOMEM;
    return false;
  }
  MTF_FS::IPath_Converter_var const counted(counter);
  // The policy keeps a pointer to this handler's cluster_info_, which outlives the local restore
  // run.
  MTF_FS::IPath_Converter_var converter = Existing_Handler::create(
      counted, static_cast<MTF_FS::PATH_CONVERTER_TYPE>(existing_policy_),
      cluster_info_.act_hdfs_host.c_str(), cluster_info_.act_hdfs_rpc_api_port, &cluster_info_);
  // If the policy yields no converter, the counter is not attached either. kept() then stays 0,
  // and even a successful run fails the count check below.
  if (converter.get() != nullptr)
    restore.path_converter(converter);
  restore.standalone(standalone_);

  HDFS_Restore_Callback_Factory* factory = new (std::nothrow) HDFS_Restore_Callback_Factory(
      cluster_info_, act, restore_type_ == "Hive", clear_hive_partitions_, replicas_, location_.c_str());
  if (factory == nullptr) {
    errno = ENOMEM;
    return false;
  }
  restore.callback_factory(MTF::IRestore_Callback_Factory_var(factory));

  if (!restore.restore(std::string())) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to restore hadoop.\n")));
    return false;
  }
  // Checked only after a successful run: zero means no entry reached the counter.
  if (counter->kept() == 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Nothing to restore: the path conversion leaves no entry of the selection.\n")));
    return false;
  }
  // set_storage_size stays at the zero set above.
  act->size = restore.size();
  act->set_size = restore.set_size();
  return true;
}
