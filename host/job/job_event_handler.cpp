/*
 * Turns the stages of one job run into changes of the job's activity record and state, each
 * reported to the job as a JSON event object with an "event" member. Start stamps the start time.
 * Success, paused and canceled share finish, which stamps the last run time; failure does the same
 * and adds a code and an optional formatted message. Progress only reports.
 */
#include "host/job/job_event_handler.h"

#include <ace/OS_NS_time.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "host/job/job.h"

void Job_Event_Handler::handle_start_job()
{
  Job_Activity& act = job_.activity();
  act.start_time = static_cast<std::int64_t>(ACE_OS::time());
  job_.state(JOB_STATE_RUNNING);
  json_spirit::Object event;
  event["event"] = "start";
  // Only the start event names the run; the other events carry no activity member.
  event["activity"] = job_.activity_id();
  job_.report(std::move(event));
}

void Job_Event_Handler::finish(int state, const char* name)
{
  Job_Activity& act = job_.activity();
  act.last_run_time = static_cast<std::int64_t>(ACE_OS::time());
  job_.state(static_cast<Job_State>(state));
  json_spirit::Object event;
  event["event"] = name;
  job_.report(std::move(event));
}

void Job_Event_Handler::handle_success() { finish(JOB_STATE_COMPLETED, "success"); }

void Job_Event_Handler::handle_paused() { finish(JOB_STATE_PAUSED, "paused"); }

void Job_Event_Handler::handle_canceled() { finish(JOB_STATE_CANCELED, "canceled"); }

void Job_Event_Handler::handle_failure(int code, const char* format, ...)
{
  Job_Activity& act = job_.activity();
  act.last_run_time = static_cast<std::int64_t>(ACE_OS::time());
  job_.state(JOB_STATE_ERROR);
  json_spirit::Object event;
  event["event"] = "failure";
  event["code"] = code;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes its va_list, so a copy is kept for the second pass, which
    // writes the text.
    va_copy(again, args);
    // With a null buffer vsnprintf only measures. For example, "disk %d full" with 3 gives 11, so
    // the buffer has 12 bytes and the message is built from 11, leaving the terminating NUL out.
    int const n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length means formatting failed; the event then goes out without a message.
    if (n >= 0) {
      std::vector<char> text(static_cast<std::size_t>(n) + 1);
      std::vsnprintf(text.data(), text.size(), format, again);
      event["message"] = std::string(text.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
  }
  job_.report(std::move(event));
}

void Job_Event_Handler::handle_progress(int percent, std::uint64_t size, std::uint64_t set_size,
                                        std::uint64_t set_storage_size)
{
  json_spirit::Object event;
  event["event"] = "progress";
  event["progress"] = percent;
  event["size"] = static_cast<unsigned long long>(size);
  event["set_size"] = static_cast<unsigned long long>(set_size);
  event["set_storage_size"] = static_cast<unsigned long long>(set_storage_size);
  job_.report(std::move(event));
}

std::string Job_Event_Handler::job_act_id() const { return job_.activity_id(); }
