/*
 * Implements the test executor by sending its hooks through the one Executor_Script returned by
 * script(). The remove, update and rollback hooks bump counters there, and execute_i runs the
 * script's work callback when one is set. Event_Log stores the events jobs report under a mutex
 * and filters copies of them by name. make_definition builds definitions with a test source and
 * options and an id unique within the process.
 */
#include "tests/job/test_executor.h"

#include <ace/Guard_T.h>

#include <atomic>

namespace job_test {

Executor_Script& script()
{
  // A function-local static, built on first use and shared by every executor in the process, so
  // its counts persist from one test to the next.
  static Executor_Script current;
  return current;
}

bool Test_Executor::remove()
{
  ++script().removes;
  return true;
}

bool Test_Executor::remove_ondemand()
{
  ++script().ondemand_removes;
  return true;
}

bool Test_Executor::update(Job_Definition_var)
{
  ++script().updates;
  // Counts the call and then reports failure.
  return false;
}

bool Test_Executor::rollback()
{
  ++script().rollbacks;
  return true;
}

bool Test_Executor::setup_ondemand() { return script().setup_ondemand_result; }

bool Test_Executor::execute_i(const Action_Options* opts)
{
  ++script().executed;
  if (opts != nullptr)
    ++script().options_given;
  // Both counters are bumped before the work runs. With no work callback the execution succeeds;
  // otherwise the callback gets this executor's job, activity and event handler, and its result is
  // returned.
  return script().work ? script().work(job_, act_, evt_handler_, opts) : true;
}

void Event_Log::job_event(const json_spirit::Object& event)
{
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  events_.push_back(event);
}

std::vector<json_spirit::Object> Event_Log::events() const
{
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  // Returns a copy taken under the lock, so callers can iterate while jobs keep adding events.
  return events_;
}

std::vector<std::string> Event_Log::names(bool with_logs) const
{
  std::vector<std::string> out;
  for (const auto& e : events()) {
    const std::string& name = e.at("event").get_str();
    // Only events named "log" are dropped, and only when with_logs is false.
    if (with_logs || name != "log")
      out.push_back(name);
  }
  return out;
}

std::vector<std::string> Event_Log::log_texts() const
{
  std::vector<std::string> out;
  for (const auto& e : events())
    if (e.at("event").get_str() == "log")
      out.push_back(e.at("text").get_str());
  return out;
}

Job_Definition_var make_definition(int type)
{
  // Atomic, so concurrent calls get distinct suffixes. Together with the process id this gives ids
  // such as template-test-1234-0, then template-test-1234-1.
  static std::atomic<int> next{0};
  Job_Definition_var def(new Job_Definition());
  def->id("template-test-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
  def->uid("00112233-4455-6677-8899-aabbccddeeff");
  def->type(type);
  def->source(Job_Source_var(new Test_Source()));
  def->options(Job_Options_var(new Test_Options()));
  return def;
}

}  // namespace job_test
