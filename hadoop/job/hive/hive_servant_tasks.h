#ifndef HADOOP_JOB_HIVE_HIVE_SERVANT_TASKS_H
#define HADOOP_JOB_HIVE_HIVE_SERVANT_TASKS_H

// What the Hive backup and restore share about their parallel servant
// tasks: how databases are spread over the tasks, and how a task's reply
// becomes its outcome.

#include <cstddef>
#include <string>
#include <vector>

#include "host/json/value.h"
#include "host/jsonrpc/json_rpc_object.h"
#include "models/task/task_base.h"

namespace hive {

// `base` and `part` joined with one '/' (lumo::Path_T, no expansion): the
// paths of dump files and table directories.
std::string join_path(const std::string& base, const std::string& part);

// The sizes of max(channels, 1) consecutive batches of `items` names: every
// batch holds items / n names, and the first items % n one more. Sizes
// stay unsigned, so no count is cut to a narrower type on the way.
std::vector<std::size_t> batch_sizes(std::size_t items, std::size_t channels);

// The outcome of one task from its reply: CODE_FAILED when the reply is no
// result object (get_servant_result logs why) or has no "code", otherwise
// the "code" as the servant sent it (CODE_FAILED_RETRY included). `result`
// receives the reply's result object.
Task_Base::Error servant_task_outcome(JSON_RPC_Object_var reply, json_spirit::Object& result);

}  // namespace hive

#endif
