/*
 * Asks the backup server, before a file backup, about pool merging, the minor resource's entry
 * lists, and catalog rows of the "file" module. The catalog lookups share read_file_view. That
 * helper gives unlimited attempts within a time budget and accepts only an object answer. Every
 * lookup writes its outputs only once the answer is complete, so a false return leaves them as
 * they were.
 */
#include "host/file_backup/backupd_lookups.h"

#include <ace/Log_Msg.h>

#include "host/agent/global_json_rpc.h"
#include "host/agent/upstream_json_restful_client.h"
#include "host/catalog/catalog_operator.h"
#include "lumo/http_helpers.h"

namespace file_backup {

namespace {

// Clearing first means a missing key or a non-array value gives an empty list. Elements that are
// not strings are skipped, and the rest keep their order.
void strings_of(const json_spirit::Object& attrs, const char* key, std::vector<std::string>& out)
{
  out.clear();
  if (const json_spirit::Array* list = json_spirit::object_get_array(attrs, key))
    for (const json_spirit::Value& v : *list)
      if (v.type() == json_spirit::str_type)
        out.push_back(v.get_str());
}

// One object row of a view of the file module.
bool read_file_view(const char* view, const json_spirit::Object& params, json_spirit::Object& row,
                    int max_seconds_retry)
{
  // The attempt count is left open (-1), so only max_seconds_retry bounds the retries.
  json_spirit::Value answer;
  if (!Catalog_Operator(-1, max_seconds_retry).get_view("file", view, params, &answer))
    return false;
  // An answer of any other kind is refused here. Without this check, get_obj below would be called
  // on a non-object.
  if (answer.type() != json_spirit::obj_type) {
    ACE_ERROR((LM_ERROR, "%N:%l The catalog's '%s' is not an object.\n", view));
    return false;
  }
  // `row` is written only here, after both checks have passed.
  row = std::move(answer.get_obj());
  return true;
}

}  // namespace

bool is_merging(const std::string& pool_url, const std::string& pool_uuid, const std::string& minor_resource_id)
{
  json_spirit::Object params{
      {"url", pool_url}, {"pool_uuid", pool_uuid}, {"minor_resource_id", minor_resource_id}};
  json_spirit::Value answer;
  // Asking for obj_type means a successful call has an object answer, which the get_obj below
  // relies on.
  if (!global_json_rpc("pool.merging", json_spirit::Value(std::move(params)), -1, answer, json_spirit::obj_type, -1)) {
    ACE_ERROR((LM_ERROR, "%N:%l Cannot tell whether pool '%s' is merging; going on.\n", pool_uuid.c_str()));
    return false;
  }
  bool merging = false;
  // A "merging" key that is absent or unreadable leaves false.
  json_spirit::object_get(answer.get_obj(), "merging", merging);
  return merging;
}

bool get_entries_from_backupd(const std::string& minor_resource_id, std::vector<std::string>& entries,
                              std::vector<std::string>& exclusions, std::vector<std::string>& inclusions,
                              std::string& minor_resource_name)
{
  HTTP_Request request(HTTP_METHOD_GET, "/v5/r/resources/minor", false);
  std::string& query = request.query_string_buffer();
  // Adds minor_resource_id to the request's query string.
  HTTP_Query_String_Builder_T<std::back_insert_iterator<std::string>>(std::back_inserter(query), !query.empty())(
      "minor_resource_id", minor_resource_id.c_str(), true, true, nullptr);
  json_spirit::Value reply;
  if (!Upstream_JSON_RESTful_Client::instance()->get(request, &reply))
    return false;
  // "rows" is looked up only when the reply is an object. Only the first row is used.
  const json_spirit::Array* rows =
      reply.type() == json_spirit::obj_type ? json_spirit::object_get_array(reply.get_obj(), "rows") : nullptr;
  if (rows == nullptr || rows->empty() || rows->front().type() != json_spirit::obj_type) {
    ACE_ERROR((LM_ERROR, "%N:%l The backup server has no minor resource '%s'.\n", minor_resource_id.c_str()));
    return false;
  }
  const json_spirit::Object& row = rows->front().get_obj();
  const json_spirit::Object* attrs = json_spirit::object_get_object(row, "extended_attrs");
  if (attrs == nullptr) {
    ACE_ERROR((LM_ERROR, "%N:%l Minor resource '%s' has no extended_attrs.\n", minor_resource_id.c_str()));
    return false;
  }
  // Outputs are touched only now, after every check has passed. Each list is cleared and refilled.
  strings_of(*attrs, "entries", entries);
  strings_of(*attrs, "exclusion", exclusions);
  strings_of(*attrs, "inclusion", inclusions);
  // Cleared first, so a row without "name" gives an empty name instead of a stale one.
  minor_resource_name.clear();
  json_spirit::object_get(row, "name", minor_resource_name);
  return true;
}

bool get_last_instance_info(const std::string& minor_resource_id, const std::string& pool_uuid,
                            json_spirit::Object& row, int max_seconds_retry)
{
  return read_file_view("last_instance", {{"minor_resource_id", minor_resource_id}, {"pool_uuid", pool_uuid}}, row,
                        max_seconds_retry);
}

bool get_backup_set(const std::string& catalog_id, json_spirit::Object& set, int max_seconds_retry)
{
  return read_file_view("backup_set", {{"uuid", catalog_id}}, set, max_seconds_retry);
}

// The row describes the full set that opened the chain. For example, an answer of seq 9, channels
// 4 and some uri sets incarnation to 9 and channels to 4, and swaps in the uri.
bool get_incarnation(const std::string& minor_resource_id, const std::string& pool_uuid, std::uint32_t seq,
                     std::uint32_t& incarnation, std::uint32_t& channels, std::string& uri, int max_seconds_retry)
{
  json_spirit::Object row;
  if (!read_file_view("incarnation", {{"minor_resource_id", minor_resource_id}, {"pool_uuid", pool_uuid}, {"seq", seq}},
                      row, max_seconds_retry))
    return false;
  unsigned int first_seq = 0, first_channels = 0;
  std::string first_uri;
  // All three keys must be present and readable. If any is missing, nothing is written and the
  // lookup fails.
  if (!json_spirit::object_get(row, "seq", first_seq) || !json_spirit::object_get(row, "channels", first_channels) ||
      !json_spirit::object_get(row, "uri", first_uri)) {
    ACE_ERROR((LM_ERROR, "%N:%l The incarnation of seq %u of '%s' is incomplete.\n", seq, minor_resource_id.c_str()));
    return false;
  }
  incarnation = first_seq;
  channels = first_channels;
  uri.swap(first_uri);
  return true;
}

}  // namespace file_backup
