#include "host/programs/agent/agent_job_command.h"

#include <ace/Guard_T.h>
#include <ace/Log_Msg.h>
#include <ace/Thread_Mutex.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/job/job.h"
#include "host/job/job_definition_reader.h"
#include "host/job/job_module.h"
#include "host/json/json_file.h"
#include "host/json/json_text.h"
#include "host/servant/servant_process.h"

namespace {

// Installed beside the host library, like the servant programs.
const char* const MODULE_LIBRARY = "libhadoop.so";

// Prints each event as one JSON line; jobs report from several threads.
class Line_Printer : public Job_Event_Sink {
public:
  void job_event(const json_spirit::Object& event) override
  {
    JSON_Dump text(json_spirit::Value(event), false, JSON_Dump::SECRETS_MASKED);
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
  }

private:
  ACE_Thread_Mutex lock_;
};

int exit_status_of(int state)
{
  switch (state) {
    case JOB_STATE_COMPLETED:
    case JOB_STATE_SKIPPED:
    case JOB_STATE_IDLE: return 0;
    case JOB_STATE_CANCELED: return 3;
    case JOB_STATE_PAUSED: return 4;
    default: return 1;
  }
}

bool load_definitions(int argc, char* argv[], const Job_Module& module, std::vector<Job_Definition_var>& out)
{
  for (int i = 1; i < argc; ++i) {
    json_spirit::Value doc;
    std::string why;
    Job_Definition_var def(new Job_Definition());
    if (!load_json(argv[i], doc, 0))
      why = "not a readable JSON file";
    else if (read_job_definition(doc, module, *def, why))
      why.clear();
    for (const auto& earlier : out)
      if (why.empty() && earlier->id() == def->id())
        why = "its id is also another definition's (they would share one activity record)";
    if (!why.empty())
      ACE_ERROR_RETURN((LM_ERROR, "Job definition '%s' is refused: %s.\n", argv[i], why.c_str()), false);
    out.push_back(def);
  }
  return true;
}

// Waits for every job, turning SIGINT and SIGTERM (blocked in every thread)
// into stop requests; a run being stopped keeps its stop in the record it
// shares with other processes until it ends, whoever starts a run of its
// definition meanwhile.
void run_until_complete(std::vector<Job_var>& jobs, const sigset_t& stop_signals)
{
  std::vector<bool> done(jobs.size(), false);
  for (std::size_t left = jobs.size(); left > 0;) {
    timespec const poll = {0, 200 * 1000 * 1000};
    int const sig = sigtimedwait(&stop_signals, nullptr, &poll);
    if (sig == SIGINT || sig == SIGTERM) {
      ACE_DEBUG((LM_INFO, "Signal %d: stopping every job.\n", sig));
      // A run that has ended keeps its outcome, and the record it shares
      // with other processes is not told to stop.
      for (auto& job : jobs)
        if (!job->wait_complete(0))
          job->stop(nullptr);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (done[i])
        continue;
      if (jobs[i]->wait_complete(0)) {
        done[i] = true;
        --left;
      } else {
        jobs[i]->keep_stop_in_record();
      }
    }
  }
}

// The job threads let go of their jobs just after completing them; the
// module's code must stay loaded until they have. They run detached, and
// after that a thread still ends: the destructors of its thread-local data
// (OpenSSL's among them, once it has spoken HTTPS) run then, and the
// process's exit handlers would free some of that data a second time. So
// the program waits until the kernel no longer lists each job thread.
void wait_for_job_threads(const std::vector<Job_var>& jobs)
{
  timespec const pause = {0, 5 * 1000 * 1000};
  for (const auto& job : jobs)
    for (int i = 0; i < 1000 && job->references() > 1; ++i)
      nanosleep(&pause, nullptr);
  for (const auto& job : jobs)
    job->wait_job_thread_gone(5000);
}

}  // namespace

int agent_job_command(int argc, char* argv[])
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: agent job DEFINITION.json [DEFINITION.json ...]\n");
    return 2;
  }
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  Job_Module module;
  if (!module.open(host_program_path(MODULE_LIBRARY)))
    return 2;
  std::vector<Job_Definition_var> definitions;
  if (!load_definitions(argc, argv, module, definitions))
    return 2;

  auto printer = std::make_shared<Line_Printer>();
  std::vector<Job_var> jobs;
  for (const auto& def : definitions) {
    Job_var job = module.job_creator()->create(def);
    if (!job)
      ACE_ERROR_RETURN((LM_ERROR, "Job definition '%s' of type %d is refused: the module makes no such job.\n",
                        def->id().c_str(), def->type()),
                       2);
    job->set_event_sink(printer);
    jobs.push_back(job);
  }

  int status = 0;
  std::vector<bool> started(jobs.size(), false);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    started[i] = jobs[i]->start(nullptr) == 0;
    if (!started[i])
      ACE_ERROR((LM_ERROR, "Job '%s' could not start.\n", definitions[i]->id().c_str()));
  }
  std::vector<Job_var> running;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    if (started[i])
      running.push_back(jobs[i]);
  run_until_complete(running, stop_signals);
  for (std::size_t i = 0; i < jobs.size() && status == 0; ++i)
    status = started[i] ? exit_status_of(jobs[i]->completed_state()) : 1;
  running.clear();
  wait_for_job_threads(jobs);
  return status;
}
