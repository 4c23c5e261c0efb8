#ifndef TESTS_JOB_TEST_EXECUTOR_H
#define TESTS_JOB_TEST_EXECUTOR_H

// A job executor for the template tests: its work and what it counts are
// set by the test (the job templates build executors themselves, from the
// job alone), and a small job engine around it that collects the job's
// events.

#include <ace/Thread_Mutex.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/job/job.h"
#include "host/job/job_event_handler.h"
#include "job/controllable_job_t.h"
#include "job/default_job_creator_t.h"
#include "job/job_executor_t.h"

namespace job_test {

struct Test_Source : Job_Source {
  void generate(yajl_gen_t*) const override {}
};

struct Test_Options : Job_Options {
  int generate(yajl_gen_t*) override { return 0; }
};

// What the executors of a test do and saw.
struct Executor_Script {
  std::function<bool(Job& job, Job_Activity& act, Job_Event_Handler& evt, const Action_Options* opts)> work;
  std::atomic<int> executed{0};
  std::atomic<int> removes{0};
  std::atomic<int> ondemand_removes{0};
  std::atomic<int> updates{0};
  std::atomic<int> rollbacks{0};
  bool setup_ondemand_result = true;
  std::atomic<int> options_given{0};
};

// The script of the running test.
Executor_Script& script();

class Test_Executor : public Job_Executor_T<Test_Source, Test_Options, Job_Event_Handler> {
public:
  explicit Test_Executor(Job& job) : Job_Executor_T(job) {}

  bool remove() override;
  bool remove_ondemand() override;
  bool update(Job_Definition_var definition) override;
  bool rollback() override;
  bool setup_ondemand() override;

protected:
  bool execute_i(const Action_Options* opts) override;
};

typedef Controllable_Job_T<Test_Executor> Test_Job;
typedef Default_Job_Creator_T<Test_Job, Test_Job> Test_Job_Creator;

// Keeps every event the jobs report.
class Event_Log : public Job_Event_Sink {
public:
  void job_event(const json_spirit::Object& event) override;
  std::vector<json_spirit::Object> events() const;
  // The "event" names in order, without "log" and "sync" unless asked.
  std::vector<std::string> names(bool with_logs = false) const;
  // Texts of the job's log lines.
  std::vector<std::string> log_texts() const;

private:
  mutable ACE_Thread_Mutex lock_;
  std::vector<json_spirit::Object> events_;
};

// A definition of `type` with a test source and options and a fresh id.
Job_Definition_var make_definition(int type = JOB_DEFINITION_BACKUP);

}  // namespace job_test

#endif
