/*
 * Loads, saves and completes the disaster-recovery test context of a file backup through JSON-RPC
 * calls to the backup server. dump and load use the same ten keys, and load accepts a partial
 * object. Each fetch fills a copy of the context and assigns it to the caller's context only when
 * every present key was readable, so a failure leaves the caller's context as it was.
 */
#include "host/file_backup/dr_test_context.h"

#include <ace/Log_Msg.h>

#include "host/agent/global_json_rpc.h"
#include "host/catalog/catalog_operator.h"

namespace file_backup {

namespace {

// A present key must be readable as its field.
template <typename T>
bool read_key(const json_spirit::Object& obj, const char* key, T& out)
{
  // An absent key passes and keeps the field. A present key that object_get cannot read into the
  // field's type fails with one log line.
  if (obj.find(key) == obj.end() || json_spirit::object_get(obj, key, out))
    return true;
  ACE_ERROR((LM_ERROR, "%N:%l The disaster-recovery test context's '%s' is of the wrong kind.\n", key));
  return false;
}

bool call(const char* method, json_spirit::Object params, json_spirit::Value& answer, int retries)
{
  // The answer must be an object, which callers rely on when they call get_obj.
  return global_json_rpc(method, json_spirit::Value(std::move(params)), -1, answer, json_spirit::obj_type, retries);
}

}  // namespace

json_spirit::Object File_DR_Test_Context::dump() const
{
  return json_spirit::Object{{"update", update},
                             {"incarnation", incarnation},
                             {"seq", seq},
                             {"minor_resource_id", minor_resource_id},
                             {"host_uuid", host_uuid},
                             {"channels", channels},
                             {"pool_uuid", pool_uuid},
                             {"uuid", uuid},
                             {"uri", uri},
                             {"backup_time", backup_time}};
}

bool File_DR_Test_Context::load(const json_spirit::Object& obj)
{
  // Read through a long long and written back whether or not the load succeeds. It keeps its old
  // value when the key is absent or when an earlier key failed.
  long long time = backup_time;
  // The && chain stops at the first unreadable key. Fields read before it are already updated,
  // which is why callers load into a copy.
  bool const ok = read_key(obj, "update", update) && read_key(obj, "incarnation", incarnation) &&
                  read_key(obj, "seq", seq) && read_key(obj, "minor_resource_id", minor_resource_id) &&
                  read_key(obj, "host_uuid", host_uuid) && read_key(obj, "channels", channels) &&
                  read_key(obj, "pool_uuid", pool_uuid) && read_key(obj, "uuid", uuid) && read_key(obj, "uri", uri) &&
                  read_key(obj, "backup_time", time);
  backup_time = time;
  return ok;
}

bool load_dr_test_context(const std::string& definition_id, File_DR_Test_Context& ctx)
{
  json_spirit::Value answer;
  // The server answers an empty object for a definition without one.
  if (!call("dr_test.context.load", {{"definition_uuid", definition_id}}, answer, -1) || answer.get_obj().empty())
    return false;
  // Starts from a default context, so keys the answer lacks take default values, not the caller's.
  File_DR_Test_Context loaded;
  if (!loaded.load(answer.get_obj()))
    return false;
  ctx = loaded;
  return true;
}

bool save_dr_test_context(const std::string& definition_id, const File_DR_Test_Context& ctx)
{
  json_spirit::Value answer;
  // The RPC is called with a retry argument of -1. Only a failed call is logged here.
  if (call("dr_test.context.save", {{"definition_uuid", definition_id}, {"context", ctx.dump()}}, answer, -1))
    return true;
  ACE_ERROR((LM_ERROR, "%N:%l Failed to save the disaster-recovery test context of '%s'.\n", definition_id.c_str()));
  return false;
}

bool get_dr_test_seqs(const std::string& minor_resource_id, File_DR_Test_Context& ctx, int max_seconds_retry,
                      const char* pool_uuid)
{
  json_spirit::Value answer;
  // A null pool_uuid is sent as an empty string. The current context goes along so the server can
  // complete it.
  json_spirit::Object params{{"minor_resource_id", minor_resource_id},
                             {"pool_uuid", pool_uuid != nullptr ? pool_uuid : ""},
                             {"context", ctx.dump()}};
  // The attempt count is left open (-1), and the time budget alone sets how many retries fit.
  if (!call("dr_test.seqs", std::move(params), answer, Catalog_Operator::retries_within(-1, max_seconds_retry)))
    return false;
  // Starts from `ctx`, unlike the load above, so keys the server's answer lacks keep their current
  // values.
  File_DR_Test_Context completed = ctx;
  if (!completed.load(answer.get_obj()))
    return false;
  ctx = completed;
  return true;
}

}  // namespace file_backup
