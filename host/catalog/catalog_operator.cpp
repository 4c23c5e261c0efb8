/*
 * Sends catalog reads and commits to the backup server over global_json_rpc. The retry count each
 * call is allowed is worked out once, in the constructor, from a count cap and a back-off time
 * budget.
 */
#include "host/catalog/catalog_operator.h"

#include "host/agent/global_json_rpc.h"
#include "lumo/check.h"

Catalog_Operator::Catalog_Operator(int retry_count, int max_seconds_retry)
  : retries_(retries_within(retry_count, max_seconds_retry))
{
}

// Example with count -1 and a budget of 10 s: waits of 1, 2 and 4 s add up to 7 s, and the next
// wait of 8 s would bring the total to 15 s, so the result is 3. A budget of 0 gives 0.
int Catalog_Operator::retries_within(int retry_count, int max_seconds)
{
  int n = 0;
  long long spent = 0;
  for (long long wait = 1; spent + wait <= max_seconds && (retry_count < 0 || n < retry_count); ++n) {
    spent += wait;
    // The wait doubles up to 60 s and then stays there: 1, 2, 4, 8, 16, 32, 60, 60, and so on.
    wait = wait * 2 > 60 ? 60 : wait * 2;
  }
  return n;
}

bool Catalog_Operator::get_view(const char* module, const char* view, const json_spirit::Object& params,
                                json_spirit::Value* result)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(module, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(view, false);
  LUMO_CHECK_NOT_NULL(result, false);
  json_spirit::Object call{{"module", module}, {"view", view}, {"params", params}};
  json_spirit::Value answer;
  if (!global_json_rpc("catalog.view", json_spirit::Value(std::move(call)), -1, answer, json_spirit::null_type,
                       retries_))
    return false;
  *result = std::move(answer);
  return true;
}

bool Catalog_Operator::commit(const Backup_Set& set, bool online)
{
  json_spirit::Object record;
  set.dump(record);
  // The answer must be an object. It is otherwise discarded, so only the call's success is
  // reported.
  json_spirit::Object call{{"module", set.module()}, {"backup_set", std::move(record)}, {"online", online}};
  json_spirit::Value answer;
  return global_json_rpc("catalog.commit", json_spirit::Value(std::move(call)), -1, answer, json_spirit::obj_type,
                         retries_);
}
