/*
 * Runs one Hadoop backup. execute_i takes the minor resource's mutex, reads the target pool, waits
 * out any merge and plans full or incremental from the previous instance. It then builds the
 * servant environment from the cluster record, prepares the entries, builds and sends the request,
 * and commits the returned metadata. Long waits poll stop_requested, so a pause, abort or stop
 * ends them. Source kinds are told apart only by the exact source name. Failures raise level-7 job
 * alerts and return false.
 */
#include "hadoop/job/backup_executor.h"

#include <ace/Log_Msg.h>
#include <ace/OS_NS_unistd.h>
#include <ace/Time_Value.h>

#include <algorithm>
#include <cerrno>

#include "hadoop/common/agent_hadoop_errors.h"
#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/job/cluster_info.h"
#include "host/agent/lanfree.h"
#include "host/agent/pool_info_lookup.h"
#include "host/file_backup/backupd_lookups.h"
#include "host/job/job_alert.h"
#include "host/job/job_definition_subtype.h"
#include "host/job/job_mutex.h"
#include "host/mtf/encryption_name.h"
#include "host/util/backoff_sleep.h"
#include "host/util/uri.h"
#include "json_spirit/json_params_helper.h"
#include "lumo/path.h"
#include "lumo/scoped_deleter.h"

namespace hadoop {

namespace {

// Seconds between two merge queries; the activity state is looked at every
// second in between.
const int MERGE_WAIT_SECONDS = 30;

// How often a run waiting for its minor resource looks at its state.
const ACE_Time_Value LOCK_POLL(0, 100 * 1000);

}  // namespace

Backup_Executor::Backup_Executor(Job& job) : Job_Executor_T(job), subtype_(job.definition()->subtype()) {}

Backup_Executor::~Backup_Executor()
{
  // Both kinds are asked, whatever the first answers.
  bool const hive = delete_hive_residual_files();
  bool const hbase = delete_hbase_residual_files();
  // One alert covers both kinds; it is raised when either removal reports failure.
  if (!hive || !hbase)
    alert(AGENT_HADOOP_ERROR_FAILED_TO_CLEAN_UP_RESIDUAL_FILES);
}

void Backup_Executor::alert(std::uint64_t id) { write_job_alert(job_, 7, id, 0, json_spirit::Value::null, 1); }

void Backup_Executor::alert_common(int code, const char* param)
{
  json_spirit::Value params;
  if (param != nullptr)
    json_spirit::params_to_array(params, param);
  // With no param the alert carries a null value; otherwise params_to_array turns the one string
  // into the parameter array.
  write_job_alert(job_, 7, static_cast<std::uint64_t>(code), COMMON_CODE_WORD, params, 1);
}

// Exact, case-sensitive match; a source named "hive" would be treated as HDFS.
bool Backup_Executor::is_hive() const { return src_->name() == "Hive"; }
bool Backup_Executor::is_hbase() const { return src_->name() == "HBase"; }

bool Backup_Executor::stop_requested() const
{
  int const state = act_.state.load();
  // A stop stays asked once another process's run of the definition ended
  // on it and left CANCELED in the record they share.
  return state == JOB_STATE_PAUSING || state == JOB_STATE_ABORTING || job_.stop_asked();
}

bool Backup_Executor::lock_minor_resource(Job_Mutex& mutex)
{
  // Polled rather than blocked on, so that a run queued behind a long one
  // still ends when it is stopped; a stopped run never takes the lock.
  const std::string& minor = src_->minor_resource_id_;
  // logged turns true after the first round, so the waiting message is written once however long
  // the wait lasts.
  for (bool logged = false;; logged = true) {
    if (stop_requested())
      ACE_ERROR_RETURN((LM_WARNING, "Stopped before taking the lock of minor resource '%s'.\n", minor.c_str()),
                       false);
    if (mutex.tryacquire() == 0)
      return true;
    // EBUSY means another run holds the lock. Any other errno is a failure of the lock file
    // itself, and it ends the run instead of spinning.
    if (errno != EBUSY)
      ACE_ERROR_RETURN((LM_ERROR, "Failed to lock minor resource '%s' with '%s': %m.\n", minor.c_str(),
                        mutex.lock_file().c_str()),
                       false);
    if (!logged)
      ACE_DEBUG((LM_INFO, "Another run backs up minor resource '%s'; the backup waits for it to end.\n",
                 minor.c_str()));
    // 100 ms between tries bounds how late a stop is noticed.
    ACE_OS::sleep(LOCK_POLL);
  }
}

bool Backup_Executor::get_pool_info()
{
  Pool_Info pool;
  if (!::get_pool_info(tgt_.id(), tgt_.device_id(), pool, false, def_.max_seconds_retry(), nullptr, true, nullptr,
                       nullptr, false)) {
    // The run cannot start without its pool; the operator sees why in the
    // alert list, not only in the job log.
    alert_common(COMMON_CODE_FAILED_TO_GET_POOL, tgt_.id().c_str());
    ACE_ERROR_RETURN((LM_ERROR, "Failed to get pool info with, pool_uuid='%C', device uuid='%C'\n",
                      tgt_.id().c_str(), tgt_.device_id().c_str()),
                     false);
  }
  location_ = pool.url;
  URI uri;
  if (!URI_Parser::parse(location_, uri))
    ACE_ERROR_RETURN((LM_ERROR, "Failed to parse '%C'\n", location_.c_str()), false);
  pool_type_ = uri.scheme();
  multidevice_ = pool.multidevice;
  // An unknown cipher gives null here, and encryption_ keeps its default "none".
  if (const char* name = encryption_value_to_name(pool.cipher, false))
    encryption_ = name;
  return true;
}

bool Backup_Executor::wait_while_merging()
{
  const std::string& minor = src_->minor_resource_id_;
  bool logged = false;
  // Returns at once when nothing merges. Otherwise the merge is queried again only after 30
  // one-second sleeps, each preceded by a stop check, so a stop ends the wait within about a
  // second.
  while (file_backup::is_merging(location_, tgt_.id(), minor)) {
    if (!logged)
      ACE_DEBUG((LM_INFO, "The pool merges the data of minor resource '%s'; the backup waits.\n", minor.c_str()));
    logged = true;
    for (int i = 0; i < MERGE_WAIT_SECONDS; ++i) {
      if (stop_requested())
        ACE_ERROR_RETURN((LM_WARNING, "Stopped while the pool merges the data of minor resource '%s'.\n",
                          minor.c_str()),
                         false);
      backoff_sleep(1);
    }
  }
  return true;
}

void Backup_Executor::plan_from_last_instance(const Last_Instance_Info& last)
{
  last_ = last;
  // HBase runs take a snapshot only when the previous instance did; the option alone does not
  // apply to them.
  snapshot_ = last.snapshot || (opts_->snapshot_ && !is_hbase());
  // The definition's subtype decides the channels, before any switch below.
  channels_ = last.channels;
  if (subtype_ == JOB_DEFINITION_SUBTYPE_FULL || channels_ == 0)
    channels_ = std::max<std::int64_t>(static_cast<std::int64_t>(opts_->channels_), 1);
  // A previous instance with no sequence, or one that is offline, forces a full run whatever the
  // definition says.
  if (last.last_seq == 0 || !last.online)
    subtype_ = JOB_DEFINITION_SUBTYPE_FULL;
  if (!last.uri.empty())
    uri_prefix_ = last.uri;
  // A full run restarts the sequence and writes under its own prefix of host, minor resource and
  // activity ids. An incremental run keeps the previous instance's uri, or uses the host and minor
  // resource prefix when that uri is empty.
  if (subtype_ == JOB_DEFINITION_SUBTYPE_FULL) {
    last_.last_seq = 0;
    uri_prefix_ = lumo::Path(def_.host_id(), src_->minor_resource_id_, evt_handler_.job_act_id()).str();
  } else if (uri_prefix_.empty()) {
    uri_prefix_ = lumo::Path(def_.host_id(), src_->minor_resource_id_).str();
  }
}

bool Backup_Executor::prepare_entries(std::vector<std::string>& entries, std::string& minor_resource_name)
{
  if (is_hive())
    return prepare_hive_entries(entries);
  if (is_hbase())
    return prepare_hbase_entries(entries);
  return prepare_hdfs_entries(entries, minor_resource_name);
}

bool Backup_Executor::prepare_hdfs_entries(std::vector<std::string>& entries, std::string& minor_resource_name)
{
  // Besides the entries and the name, this call fills exclusions_ and inclusions_.
  if (file_backup::get_entries_from_backupd(src_->minor_resource_id_, entries, exclusions_, inclusions_,
                                            minor_resource_name))
    return true;
  alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_BACKUP_ENTRIES);
  return false;
}

bool Backup_Executor::execute_i(const Action_Options*)
{
  // Checked before the lock, so a run without options never waits for another run.
  if (opts_ == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "Backup job definition '%s' has no options; nothing is backed up.\n",
                      def_.id().c_str()),
                     false);
  Job_Mutex& mutex = Job_Mutex::get(src_->minor_resource_id_);
  if (!lock_minor_resource(mutex))
    return false;
  // Deleters run in reverse order on every return: the LAN-free session ends first, then the mutex
  // is released.
  auto unlock = make_deleter([&mutex] { mutex.release(); });
  // A LAN-free session serves this run's servant call only.
  auto end_session = make_deleter([this] { lanfree_.reset(); });

  // The pool is read first because the merge query needs location_.
  if (!get_pool_info() || !wait_while_merging())
    return false;
  Last_Instance_Info last;
  // A missing previous instance is alerted but not fatal; planning goes on from the default-built
  // record.
  if (!get_last_instance_info(src_->name(), src_->minor_resource_id_, tgt_.id(), def_.max_seconds_retry(), last)) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_LAST_INSTANCE);
    ACE_DEBUG((LM_INFO, "Last instance info not exist.\n"));
  }
  plan_from_last_instance(last);

  if (!get_cluster_info(def_.host_id().c_str(), cluster_info_)) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_GET_CLUSTER_INFO);
    return false;
  }
  Servant_ENV env;
  if (!env.collect_from_cluster_info(cluster_info_, def_.max_seconds_retry())) {
    alert(AGENT_HADOOP_ERROR_FAILED_TO_PREPARE_AUTO_INFO);
    ACE_ERROR_RETURN((LM_ERROR, "Failed to get auth env.\n"), false);
  }
  // Agent values are collected after the cluster's, and the combined environment is kept as JSON
  // in hadoop_env_.
  env.collect_from_agent();
  hadoop_env_ = env.dump();

  std::vector<std::string> entries;
  std::string minor_resource_name;
  json_spirit::Object params;
  json_spirit::Object result;
  // Stops at the first failing step, which reports its own failure.
  if (!prepare_entries(entries, minor_resource_name) || !build_request(entries, minor_resource_name, params) ||
      !call_servant(params, result))
    return false;
  const json_spirit::Object* meta = json_spirit::object_get_object(result, "metadata");
  if (meta == nullptr) {
    alert_common(COMMON_CODE_FAILED_TO_GET_CATALOG, nullptr);
    ACE_ERROR_RETURN((LM_ERROR, "Failed to get response metadata.\n"), false);
  }
  return commit(*meta);
}

}  // namespace hadoop
