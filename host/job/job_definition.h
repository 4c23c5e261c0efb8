#ifndef HOST_JOB_JOB_DEFINITION_H
#define HOST_JOB_JOB_DEFINITION_H

// A job definition as the backup server hands it to the agent: what kind of
// job, when it runs, the scripts around each run, and the module's own
// "source" and "options" records, which the module's parsers built from the
// definition's documents and which only the module interprets.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/job/job_options.h"
#include "host/job/job_source.h"
#include "host/json/value.h"
#include "lumo/secure_allocator.h"

enum Job_Definition_Type {
  JOB_DEFINITION_NONE = 0,
  JOB_DEFINITION_BACKUP = 1,
  JOB_DEFINITION_RESTORE = 2,
  JOB_DEFINITION_STANDBY = 3,
  JOB_DEFINITION_STORAGE = 4
};

// When a definition runs.
struct Job_Schedule {
  enum Type {
    TYPE_NONE = 0,
    TYPE_ONCE = 1,
    TYPE_MINUTELY = 2,
    TYPE_HOURLY = 3,
    TYPE_DAILY = 4,
    TYPE_WEEKLY = 5,
    TYPE_MONTHLY = 6,
    TYPE_ONDEMAND = 7
  };

  Type type = TYPE_NONE;
};

// Where the run's data goes: the storage pool and its device.
struct Job_Target {
  const std::string& id() const { return id_; }
  void id(const std::string& value) { id_ = value; }
  const std::string& device_id() const { return device_id_; }
  void device_id(const std::string& value) { device_id_ = value; }

private:
  std::string id_;
  std::string device_id_;
};

class Job_Definition {
public:
  typedef std::vector<std::shared_ptr<Job_Schedule>> Schedules;

  int type() const { return type_; }
  int subtype() const { return subtype_; }
  const std::string& id() const { return id_; }
  const std::string& uid() const { return uid_; }
  const std::string& name() const { return name_; }
  const std::string& agent() const { return agent_; }
  const std::string& host_id() const { return host_id_; }
  Job_Target& target() { return target_; }
  const Job_Target& target() const { return target_; }
  const Schedules& schedules() const { return schedules_; }

  const std::string& precondition() const { return precondition_; }
  const std::string& pre_action() const { return pre_action_; }
  const std::string& post_action() const { return post_action_; }
  bool ignore_pre_action_failure() const { return ignore_pre_action_failure_; }
  bool run_post_action_always() const { return run_post_action_always_; }
  bool ignore_post_action_failure() const { return ignore_post_action_failure_; }

  int max_seconds_retry() const { return max_seconds_retry_; }
  int retry_count() const { return retry_count_; }
  // How the storage client of a run resumes and deduplicates, and the
  // bandwidth windows toward the pool and toward the source: the arrays
  // under Rate_Limits::dest_key and src_key as the definition gave them
  // (the module reads them into its Rate_Limits).
  std::size_t resumption_buffer_size() const { return resumption_buffer_size_; }
  bool server_side_dedup() const { return server_side_dedup_; }
  const json_spirit::Object& rate_limits() const { return rate_limits_; }
  // Never logged or printed; the module's default check accepts any.
  const secure_string& backup_protection_password() const { return backup_protection_password_; }

  // The module's records; empty when the definition had no such document.
  Job_Source_var source() const { return source_; }
  Job_Options_var options() const { return options_; }

  // Filled by whoever reads the definition (the agent's loader, tests).
  void type(int value) { type_ = value; }
  void subtype(int value) { subtype_ = value; }
  void id(const std::string& value) { id_ = value; }
  void uid(const std::string& value) { uid_ = value; }
  void name(const std::string& value) { name_ = value; }
  void agent(const std::string& value) { agent_ = value; }
  void host_id(const std::string& value) { host_id_ = value; }
  Schedules& schedules() { return schedules_; }
  void precondition(const std::string& value) { precondition_ = value; }
  void pre_action(const std::string& value) { pre_action_ = value; }
  void post_action(const std::string& value) { post_action_ = value; }
  void ignore_pre_action_failure(bool value) { ignore_pre_action_failure_ = value; }
  void run_post_action_always(bool value) { run_post_action_always_ = value; }
  void ignore_post_action_failure(bool value) { ignore_post_action_failure_ = value; }
  void max_seconds_retry(int value) { max_seconds_retry_ = value; }
  void retry_count(int value) { retry_count_ = value; }
  void resumption_buffer_size(std::size_t value) { resumption_buffer_size_ = value; }
  void server_side_dedup(bool value) { server_side_dedup_ = value; }
  json_spirit::Object& rate_limits() { return rate_limits_; }
  void backup_protection_password(const secure_string& value) { backup_protection_password_ = value; }
  void source(const Job_Source_var& value) { source_ = value; }
  void options(const Job_Options_var& value) { options_ = value; }

private:
  int type_ = JOB_DEFINITION_NONE;
  int subtype_ = 0;
  std::string id_;
  std::string uid_;
  std::string name_;
  std::string agent_;
  std::string host_id_;
  Job_Target target_;
  Schedules schedules_;
  std::string precondition_;
  std::string pre_action_;
  std::string post_action_;
  bool ignore_pre_action_failure_ = false;
  bool run_post_action_always_ = false;
  bool ignore_post_action_failure_ = false;
  int max_seconds_retry_ = 600;
  int retry_count_ = 3;
  std::size_t resumption_buffer_size_ = 10485760;
  bool server_side_dedup_ = false;
  json_spirit::Object rate_limits_;
  secure_string backup_protection_password_;
  Job_Source_var source_;
  Job_Options_var options_;
};

typedef ACE_Refcounted_Auto_Ptr<Job_Definition, ACE_Thread_Mutex> Job_Definition_var;

#endif
