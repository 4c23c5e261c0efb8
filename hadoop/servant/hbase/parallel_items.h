#ifndef HADOOP_SERVANT_HBASE_PARALLEL_ITEMS_H
#define HADOOP_SERVANT_HBASE_PARALLEL_ITEMS_H

// The common run of the HBase requests that work table by table on several
// threads (snapshot export, WAL replay): the requesting job's activity
// record, read to stop handing out tables once the job is being cancelled,
// the task scheduler that runs one task per table on max(1, parallel)
// workers, all tables queued before the first starts, and the reply.
//
// Every refusal is answered: a request that names more tables than one
// scheduler admits, or a job id that is not a plain name, gets -32602; a
// record that cannot be opened and a scheduler that cannot be set up,
// started or waited for get -32603. The requester is never left without a
// reply.

#include <ace/Log_Msg.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/job/job_activity.h"
#include "host/servant/request_frame.h"
#include "lumo/smart_ptr_macros.h"
#include "lumo/snprintf.h"
#include "models/task/thread_task_scheduler.h"

namespace hbase {

// The most tables one request may carry: all are queued before any starts.
constexpr std::size_t MAX_PARALLEL_ITEMS = 1024;

// A job definition id as it names an activity record and a scheduler owner:
// letters, digits, '_', '-' and '.', not starting with '.', at most 128.
bool is_job_def_id(const std::string& id);

// The requesting job, seen through its activity record.
class Job_Watch {
public:
  // Opens the record of `job_def_id`; false when the request was answered
  // (a refused id: -32602; a record that cannot be opened: -32603).
  bool open(Request_Frame& frame, const std::string& job_def_id);
  // True once the job is being cancelled (CANCELING, CANCELED, ABORTING).
  bool canceled() const;

private:
  Job_Activity_Handle act_;
};

// False (logged, naming the path as `what`) for a directory a tool must not
// be given: the request is then refused.
bool tool_path_ok(const char* what, const std::string& path);

// The texts of one kind of parallel request.
struct Parallel_Texts {
  const char* task_prefix;      // task names are "<prefix>_<namespace>_<table>"
  const char* enqueue_failure;  // log line, namespace and table
  const char* activating;       // log line, thread count (%d) and table count (%Q)
};

// True when the item count fits one scheduler; otherwise logged and
// answered -32602.
bool admit_item_count(Request_Frame& frame, std::size_t count);

// Runs `work` over every item, at most max(1, parallel) at once, until all
// have ended or the job is cancelled (tables already started finish).
// True when the run ended and the caller replies; false when the request
// was answered already.
template <class Item>
bool run_parallel(Request_Frame& frame, const std::vector<Item>& items, const std::string& owner, int parallel,
                  const Job_Watch& watch, const Parallel_Texts& texts,
                  const std::function<Task_Base::Error(const Item&)>& work)
{
  if (!admit_item_count(frame, items.size()))
    return false;
  Thread_Task_Scheduler<Item> scheduler(static_cast<int>(MAX_PARALLEL_ITEMS));
  if (!scheduler.register_stop_callback([&watch] { return watch.canceled(); }) ||
      !scheduler.enable_retry(SCHEDULER_DEFAULT_TASK_RETRY_TIMES, 0))
    return frame.refuse(JSON_RPC_INTERNAL_ERROR, "Failed to register stop callback or enable retry");
  for (const Item& item : items) {
    std::shared_ptr<Item> copy = make_shared_nothrow<Item>(item);
    if (!copy) {
      errno = ENOMEM;
      return frame.refuse(JSON_RPC_INTERNAL_ERROR, "Internal error, out of memory.");
    }
    snprintf_t<64> const name("%s_%s_%s", texts.task_prefix, item.hbase_namespace.c_str(),
                                    item.table.c_str());
    if (!scheduler.enqueue_task(copy, owner.c_str(), 0, name.c_str(), nullptr)) {
      ACE_ERROR((LM_ERROR, texts.enqueue_failure, item.hbase_namespace.c_str(), item.table.c_str()));
      return frame.refuse(JSON_RPC_INTERNAL_ERROR, "Failed to enqueue task");
    }
  }
  int const n = std::max(1, parallel);
  ACE_DEBUG((LM_INFO, texts.activating, n, static_cast<ACE_UINT64>(items.size())));
  if (!scheduler.activate(n, [&work](const std::shared_ptr<Item>& item) { return work(*item); })) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to activate scheduler, limit of parallelism is '%d'.\n"), n));
    return frame.refuse(JSON_RPC_INTERNAL_ERROR, "Failed to activate scheduler");
  }
  if (!scheduler.wait()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to wait for scheduler to finish.\n")));
    return frame.refuse(JSON_RPC_INTERNAL_ERROR, "Failed to wait for scheduler to finish");
  }
  return true;
}

// A loaded and checked request to its end: the job's record opened by
// `param.job_def_id`, `work` run over `param.items` (run_parallel), then
// `result` as the reply, its "success" true only when every item reached
// its `items` (tables that failed or never started did not). What the
// handler returns.
template <class Param, class Result>
int run_items_and_reply(Request_Frame& frame, const Param& param, Result& result, const Parallel_Texts& texts,
                        const std::function<Task_Base::Error(const typename Param::Item&)>& work)
{
  Job_Watch watch;
  if (!watch.open(frame, param.job_def_id))
    return frame.status();
  result.items.reserve(param.items.size());
  if (!run_parallel(frame, param.items, param.job_def_id, param.parallel, watch, texts, work))
    return frame.status();
  result.success = result.items.size() == param.items.size();
  return frame.reply(result.dump());
}

}  // namespace hbase

#endif
