/*
 * Drives one restore run. locate_set fixes the set's pool, seq, host and minor resource, read_pool
 * loads pool_info_, collect_hdfs_params builds one parameter object, and dispatch passes it to the
 * servant or to the Hive or HBase handover. The members are the state shared along that path:
 * extract_set_info and prepare_hdfs_dr_test fill them, collect_incarnation may replace pool_uuid_
 * in a test, and collect_storage_access reads pool_info_.url. locate_set must therefore run before
 * collect_hdfs_params. A disaster-recovery test that finds no newer set ends successfully without
 * any servant call.
 */
#include "hadoop/job/restore_executor.h"

#include <ace/Log_Msg.h>

#include "backup_set/backup_set_storage_selector.h"
#include "client_io/access_key_headers.h"
#include "hadoop/common/agent/servant_helpers.h"
#include "hadoop/common/agent_hadoop_errors.h"
#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/job/cluster_info.h"
#include "hadoop/job/merge_wait.h"
#include "hadoop/job/progress_reporter.h"
#include "hadoop/job/restore_handover.h"
#include "hadoop/job/utils.h"
#include "host/agent/host_manager.h"
#include "host/agent/lanfree.h"
#include "host/agent/pool_info_lookup.h"
#include "host/file_backup/backupd_lookups.h"
#include "host/http/http_headers.h"
#include "host/job/common_codes.h"
#include "host/job/job_alert.h"
#include "host/job/job_definition_subtype.h"
#include "json_spirit/json_params_helper.h"
#include "lumo/check.h"
#include "lumo/rate_limits.h"
#include "lumo/uri_scheme.h"

namespace hadoop {

namespace {

const int ALERT_LEVEL = 7;

// Names compare exactly, so "hdfs" or "File" is not a file kind.
bool is_file_kind(const std::string& kind) { return kind == "HDFS" || kind == "file"; }

}  // namespace

// Without options, location_ stays empty, concurrent_ stays 1 and path_conv_params_ keeps its
// defaults. With options, the converter's location is set to the restore target.
Restore_Executor::Restore_Executor(Job& job) : Job_Executor_T(job)
{
  if (opts_ != nullptr) {
    location_ = opts_->location_;
    concurrent_ = opts_->channels_;
    path_conv_params_ = opts_->path_conv_params_;
    path_conv_params_.location = location_;
    standalone_ = opts_->standalone_;
  }
  // This flag, fixed at construction, steers how the set is found, which incarnation is used,
  // whether standalone applies and whether the context is saved.
  dr_test_ = def_.subtype() == JOB_DEFINITION_SUBTYPE_DR_TEST;
}

void Restore_Executor::alert(std::uint64_t id, const json_spirit::Value& params)
{
  // Hadoop-specific alerts carry word 0; common_alert uses COMMON_CODE_WORD instead.
  write_job_alert(job_, ALERT_LEVEL, id, 0, params, 1);
}

void Restore_Executor::common_alert(int code, const std::string& param)
{
  json_spirit::Value params;
  // The single parameter, for example a pool uuid, is converted into the array form the alert
  // takes.
  json_spirit::params_to_array(params, param.c_str());
  write_job_alert(job_, ALERT_LEVEL, static_cast<std::uint64_t>(code), COMMON_CODE_WORD, params, 1);
}

bool Restore_Executor::execute_i(const Action_Options*)
{
  if (!locate_set())
    return false;
  // prepare_hdfs_dr_test fills dr_ctx_.update during locate_set. False means no set newer than the
  // last tested one exists.
  if (dr_test_ && !dr_ctx_.update) {
    ACE_DEBUG((LM_DEBUG, "No backup set newer than the one the last test restored; nothing to restore.\n"));
    return true;
  }
  json_spirit::Object params;
  if (!collect_hdfs_params(params))
    ACE_ERROR_RETURN((LM_ERROR, "Failed to collect hdfs params.\n"), false);
  return dispatch(params);
}

bool Restore_Executor::locate_set()
{
  if (dr_test_) {
    if (!prepare_hdfs_dr_test())
      ACE_ERROR_RETURN((LM_ERROR, "Failed to prepare dr_test.\n"), false);
    return true;
  }
  // Without a pool, the source names a catalog id, and the set's record supplies the pool, seq,
  // host and minor resource.
  if (src_->pool_uuid_.empty()) {
    if (!get_catalog_or_alert())
      return false;
  }
  else {
    // With a pool, the source must also name the host and minor resource itself. Its seq is copied
    // as given.
    LUMO_CHECK_NOT_EMPTY(src_->backup_host_id_, false);
    LUMO_CHECK_NOT_EMPTY(src_->backup_minor_resource_id_, false);
    pool_uuid_ = src_->pool_uuid_;
    backup_seq_ = src_->seq_;
    backup_host_id_ = src_->backup_host_id_;
    backup_minor_resource_id_ = src_->backup_minor_resource_id_;
  }
  // Both plain paths read the pool without refresh and with a retry limit of 0. The test path has
  // already read it with refresh inside prepare_hdfs_dr_test.
  return read_pool(pool_uuid_, false, 0);
}

bool Restore_Executor::dispatch(json_spirit::Object& params)
{
  // The callback lets the Hive and HBase restores reuse execute_hdfs_restore, with its progress
  // thread and test-context saving, for their servant calls.
  Restore_Handover const handover{def_,         options(), *src_, cluster_info_, job_, concurrent_,
                                  [this](json_spirit::Object& p) { return execute_hdfs_restore(p); }};
  const std::string& kind = src_->name();
  // Hive receives params by move, so they are not touched here afterwards. Any kind other than
  // Hive or HBase goes straight to the HDFS restore.
  if (kind == "Hive")
    return run_hive_restore(handover, std::move(params));
  if (kind == "HBase")
    return run_hbase_restore(handover, params);
  return execute_hdfs_restore(params);
}

bool Restore_Executor::read_pool(const std::string& uuid, bool refresh, int max_seconds_retry)
{
  if (get_pool_info(uuid, "", pool_info_, refresh, max_seconds_retry, nullptr, true, nullptr, nullptr, false))
    return true;
  // The alert names the uuid that was looked up, which in a test is the context's pool.
  common_alert(COMMON_CODE_FAILED_TO_GET_POOL, uuid);
  ACE_ERROR_RETURN((LM_ERROR, "Failed to restore hadoop: storage pool '%s' is not found\n", uuid.c_str()), false);
}

bool Restore_Executor::prepare_hdfs_dr_test()
{
  // With no filter, when the source names no pool, the newest set is taken from whichever pool the
  // backup server reports.
  const char* const pool_filter = src_->pool_uuid_.empty() ? nullptr : src_->pool_uuid_.c_str();
  // One answer names both the newest set and its pool: asking again with
  // that pool as the filter would name the same set.
  file_backup::load_dr_test_context(def_.id(), dr_ctx_);
  if (!file_backup::get_dr_test_seqs(src_->backup_minor_resource_id_, dr_ctx_, def_.max_seconds_retry(),
                                     pool_filter)) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_DR_TEST_SEQ);
    ACE_ERROR_RETURN((LM_ERROR, "Failed to get dr test sets by job definition.\n"), false);
  }
  // Refresh is forced here, and the retry limit is the definition's, unlike the plain path's read.
  if (!read_pool(dr_ctx_.pool_uuid, true, def_.max_seconds_retry()))
    return false;
  // Taking the uuid from the pool record makes extract_set_info keep it instead of choosing one
  // from the set's storages.
  pool_uuid_ = pool_info_.uuid;
  return get_catalog_or_alert();
}

bool Restore_Executor::get_catalog_or_alert()
{
  if (get_catalog())
    return true;
  write_job_alert(job_, ALERT_LEVEL, COMMON_CODE_FAILED_TO_GET_CATALOG, COMMON_CODE_WORD, json_spirit::Value::null, 1);
  ACE_ERROR_RETURN((LM_ERROR, "Failed to restore hadoop: failed to get catalogs\n"), false);
}

bool Restore_Executor::get_catalog()
{
  std::string catalog_id = src_->catalog_id_;
  // In a test, the context's set replaces the source's catalog id. An empty context uuid falls
  // back to the source's id.
  if (dr_test_ && !dr_ctx_.uuid.empty())
    catalog_id = dr_ctx_.uuid;
  json_spirit::Object set;
  if (!get_backup_set(catalog_id, set))
    ACE_ERROR_RETURN((LM_ERROR, "Failed to get catalog with id '%s'\n", catalog_id.c_str()), false);
  return extract_set_info(set);
}

bool Restore_Executor::get_backup_set(const std::string& catalog_id, json_spirit::Object& set)
{
  return file_backup::get_backup_set(catalog_id, set, def_.max_seconds_retry());
}

bool Restore_Executor::extract_set_info(const json_spirit::Object& set)
{
  // A record without a "storages" array is rejected before any member changes.
  const json_spirit::Array* storages = json_spirit::object_get_array(set, "storages");
  if (storages == nullptr)
    return false;
  if (pool_uuid_.empty())
    pool_uuid_ = Backup_Set_Storage_Selector(*storages, Backup_Set_Storage_Selector::M_SOURCE).pool_uuid();
  json_spirit::object_get(set, "minor_resource_id", backup_minor_resource_id_);
  json_spirit::object_get(set, "host_uuid", backup_host_id_);
  json_spirit::object_get(set, "type", set_type_);
  json_spirit::object_get(set, "incarnation", full_set_uuid_);
  // A test uses the seq from the context, not the record's "seq".
  if (dr_test_)
    backup_seq_ = dr_ctx_.seq;
  else
    json_spirit::object_get(set, "seq", backup_seq_);
  // All four must be set. For example, a record lacking "host_uuid", or one whose seq is 0, yields
  // false.
  return !backup_minor_resource_id_.empty() && !backup_host_id_.empty() && !pool_uuid_.empty() && backup_seq_ != 0;
}

bool Restore_Executor::collect_hdfs_params(json_spirit::Object& params)
{
  // The cluster record is fetched for the definition's host. It is kept in cluster_info_ because
  // the handover and the servant environment also read it.
  if (!get_cluster_info(def_.host_id().c_str(), cluster_info_)) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_CLUSTER_INFO);
    return false;
  }
  json_spirit::Object conv;
  path_conv_params_ >> conv;
  const Hadoop_Restore_Job_Options& opts = options();
  params["target_location"] = location_;
  params["definition_uuid"] = def_.id();
  params["restore_type"] = src_->name();
  params["restore_select"] = src_->dump_entries();
  params["max_seconds_retry"] = static_cast<std::uint64_t>(def_.max_seconds_retry());
  params["resumption_buffer_size"] = static_cast<std::uint64_t>(def_.resumption_buffer_size());
  params["cluster_info"] = cluster_info_;
  params["access_key"] = Host_Manager::instance()->access_key();
  params["concurrent"] = concurrent_;
  params["path_converter_params"] = std::move(conv);
  params["existing_policy"] = static_cast<int>(opts.existing_);
  // A test run never restores standalone, whatever the options say.
  params["standalone"] = standalone_ && !dr_test_;
  params["clear_hive_partitions"] = opts.post_rebuild_partitions_;
  params["replicas"] = static_cast<int>(opts.replicas_);

  Servant_ENV env;
  if (!env.collect_from_cluster_info(cluster_info_, def_.max_seconds_retry())) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_PREPARE_AUTO_INFO);
    ACE_ERROR_RETURN((LM_ERROR, "Failed to get auth env.\n"), false);
  }
  env.collect_from_agent();
  params["env"] = env.dump();
  Rate_Limits rate_limits;
  // Rate limits are read from the definition's array and written into params in the same array
  // form.
  rate_limits.from_array_in_object(def_.rate_limits(), false);
  rate_limits.to_array_in_object(params, false);

  std::uint32_t incarnation = 0, channels = 0;
  std::string uri_prefix;
  // collect_incarnation runs before "pool_uuid" is written, because in a test it can replace
  // pool_uuid_ with the context's pool.
  if (!collect_incarnation(incarnation, channels, uri_prefix))
    return false;
  params["pool_uuid"] = pool_uuid_;
  params["backup_seq"] = backup_seq_;
  params["backup_host_uuid"] = backup_host_id_;
  params["backup_minor_resource_id"] = backup_minor_resource_id_;
  params["incarnation"] = static_cast<std::uint64_t>(incarnation);
  params["channels"] = static_cast<std::uint64_t>(channels);
  params["uri_prefix"] = uri_prefix;
  return collect_storage_access(params);
}

bool Restore_Executor::collect_incarnation(std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri)
{
  const std::string& kind = src_->name();
  bool const file_kind = is_file_kind(kind);
  // An unknown kind leaves incarnation and channels at 0 and the uri empty, and skips the merge
  // wait.
  if (!file_kind && kind != "Hive" && kind != "HBase") {
    // An unknown kind is restored as plain files of the set; say so, since
    // the definition probably meant something else.
    ACE_ERROR((LM_WARNING,
               "Restore source kind '%s' is none of HDFS, file, Hive, HBase: its set is restored as HDFS files "
               "with incarnation 0.\n",
               kind.c_str()));
    return true;
  }
  if (file_kind) {
    // Only file kinds wait for merging. A stop request during the wait fails the run here.
    if (!wait_while_merging(pool_info_.url, pool_uuid_, backup_minor_resource_id_, act_))
      return false;
    // A test takes incarnation, channels, pool and uri from the context without any lookup.
    if (dr_test_) {
      incarnation = static_cast<std::uint32_t>(dr_ctx_.incarnation);
      channels = static_cast<std::uint32_t>(dr_ctx_.channels);
      pool_uuid_ = dr_ctx_.pool_uuid;
      uri = dr_ctx_.uri;
      return true;
    }
  }
  if (lookup_incarnation(incarnation, channels, uri))
    return true;
  // An HBase failure is only logged. Hive and file kinds also raise FAILED_TO_GET_INCARNATION.
  if (kind == "HBase")
    ACE_ERROR_RETURN((LM_ERROR, "Failed to restore hbase: failed to get incarnation.\n"), false);
  alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_INCARNATION);
  if (kind == "Hive")
    ACE_ERROR_RETURN((LM_ERROR, "Failed to restore hive: failed to get incarnation.\n"), false);
  ACE_ERROR_RETURN((LM_ERROR, "Failed to restore hadoop: failed to get incarnation\n"), false);
}

bool Restore_Executor::lookup_incarnation(std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri)
{
  // The view knows the set only by its seq, which every full set shares:
  // it answers for the newest chain. A set found by catalog id names its
  // own full set, and that one is read.
  if (!full_set_uuid_.empty())
    return get_full_set_incarnation(full_set_uuid_, def_.max_seconds_retry(), incarnation, channels, uri);
  const std::string& kind = src_->name();
  // The file lookup takes the seq as a 32-bit value, while the module view below takes backup_seq_
  // as it is.
  if (is_file_kind(kind))
    return file_backup::get_incarnation(backup_minor_resource_id_, pool_uuid_, static_cast<std::uint32_t>(backup_seq_),
                                        incarnation, channels, uri, def_.max_seconds_retry());
  // Only Hive and HBase reach this line, because collect_incarnation returns earlier for other
  // kinds. Any name other than "Hive" therefore selects "hbase".
  return get_hadoop_incarnation(kind == "Hive" ? "hive" : "hbase", "incarnation", backup_minor_resource_id_,
                                pool_uuid_, backup_seq_, def_.max_seconds_retry(), incarnation, channels, uri);
}

bool Restore_Executor::collect_storage_access(json_spirit::Object& params)
{
  const char* const url = pool_info_.url.c_str();
  // v5t pools need only the access mode, and pools that are neither v5t nor LAN-free add nothing.
  if (is_v5t_uri(url)) {
    params["v5t_access_mode"] = 2;
    return true;
  }
  if (!is_lanfree_uri(url))
    return true;
  Client_IO_Base::Options io_opts;
  set_options_by_host(io_opts);
  // The prepared client is not kept; it is destroyed on return. Only io_opts.extra_options, as
  // left by set_options_by_host and prepare_lanfree, reaches params.
  std::unique_ptr<Client_IO_Ex> client = prepare_lanfree(pool_info_.url, pool_uuid_, io_opts, false, nullptr);
  if (!client) {
    common_alert(COMMON_CODE_FAILED_TO_PREPARE_LAN_FREE, pool_uuid_);
    return false;
  }
  // The access key travels once, as "access_key"; a second copy among the
  // session's options would be one more place to leak it from.
  const char* const key_header = http_head_string(HTTP_HEAD_X_ACCESS_KEY, 0);
  json_spirit::Object extra;
  for (const auto& option : io_opts.extra_options)
    if (key_header == nullptr || option.first != key_header)
      extra[option.first] = option.second;
  params["lanfree_extra_options"] = std::move(extra);
  return true;
}

bool Restore_Executor::execute_hdfs_restore(json_spirit::Object& params)
{
  Progress_Reporter progress(job_, act_, evt_handler_);
  progress.start();
  json_spirit::Value result;
  bool const ok = execute_hadoop_servant("hadoop.restore", params, result, job_.log_msg_callback());
  // Stopping right after the call means progress reports end before any alert or log line about
  // the result.
  progress.stop();
  if (!ok) {
    // A failure while a stop is being asked is logged without the data alert.
    if (!job_.stop_asked())
      alert(AGENT_HADOOP_ERROR_FAILED_TO_RESTORE_DATA);
    ACE_ERROR_RETURN((LM_ERROR, "Failed to restore hdfs.\n"), false);
  }
  // Saving only after success means a failed test leaves the stored context as it was before the
  // run.
  if (dr_test_)
    file_backup::save_dr_test_context(def_.id(), dr_ctx_);
  return true;
}

}  // namespace hadoop
