#ifndef HOST_CATALOG_CATALOG_OPERATOR_H
#define HOST_CATALOG_CATALOG_OPERATOR_H

// The backup server's catalog: commits of backup sets and reads of its views
// (JSON-RPC "catalog.commit" and "catalog.view" through global_json_rpc).
//
//   Catalog_Operator op(-1, max_seconds_retry);
//   json_spirit::Value rows;
//   op.get_view("hive", "backup_file", params, &rows);
//
// A call that gets no answer at all (server down, connection lost) is tried
// again with back-off within the retry budget; an answer, refusal or not,
// is final, so a refused commit is never sent twice.

#include "backup_set/backup_set.h"
#include "host/json/value.h"

class Catalog_Operator {
public:
  // retry_count: further attempts at most (-1: as many as the budget
  // allows); max_seconds_retry: the back-off budget in seconds (0 or less:
  // no retry).
  Catalog_Operator(int retry_count, int max_seconds_retry);

  // The answer of view `view` of `module` for `params` into `*result`.
  // False when the server refuses or cannot be reached (the JSON-RPC call's
  // log line names the failure, never params or answer); `*result` is then
  // untouched.
  bool get_view(const char* module, const char* view, const json_spirit::Object& params, json_spirit::Value* result);

  // Stores `set` under its kind's module; `online` makes it available for
  // the next runs' last-instance reads at once. True when the server
  // stored it.
  bool commit(const Backup_Set& set, bool online);

  // How many retries fit into `max_seconds` with waits of 1, 2, 4, ... s
  // (at most 60 s each), capped by `retry_count` unless that is negative.
  static int retries_within(int retry_count, int max_seconds);

private:
  int retries_;
};

#endif
