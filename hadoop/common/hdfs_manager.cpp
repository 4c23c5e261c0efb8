/*
 * Implements the WebHDFS client. Each public operation checks its arguments and the bound client,
 * then builds its request through make_request: the URI comes from webhdfs_uri, and the query
 * holds user.name, op and an optional operation pair. It sends the request and reads the
 * NameNode's JSON answer for a RemoteException, a "boolean", a "FileStatuses" listing or a
 * snapshot "Path". init finds the active NameNode, prepares Kerberos when needed and calls
 * connect, which sets cli_ and user_; the operations need that binding first. JSON accessor
 * exceptions are caught locally and become a logged false.
 */
#include "hadoop/common/hdfs_manager.h"

#include <ace/Log_Msg.h>

#include <exception>
#include <iterator>
#include <utility>

#include "hadoop/common/active_namenode.h"
#include "hadoop/common/namenode_endpoint.h"
#include "hadoop/common/namenode_rest_client.h"
#include "hadoop/common/webhdfs_path.h"
#include "host/http/http_response.h"
#include "host/json/json_text.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"
#include "lumo/http_helpers.h"

namespace {

// "exception: message" of a WebHDFS error answer ({"RemoteException":
// {...}}); false when the answer is no such error.
bool remote_exception(const json_spirit::Value& answer, std::string& text)
{
  // A non-object answer is never an error answer; this includes the untouched value that send_raw
  // leaves for an empty body.
  if (answer.type() != json_spirit::obj_type)
    return false;
  const json_spirit::Object* error = json_spirit::object_get_object(answer.get_obj(), "RemoteException");
  if (error == nullptr)
    return false;
  const std::string* exception = json_spirit::object_get_str(*error, "exception");
  const std::string* message = json_spirit::object_get_str(*error, "message");
  // An error without an "exception" name is reported as "RemoteException". For example,
  // {"exception":"FileNotFoundException","message":"File /a does not exist."} gives
  // "FileNotFoundException: File /a does not exist.", which exists matches by prefix.
  text = exception != nullptr ? *exception : std::string("RemoteException");
  if (message != nullptr)
    text += ": " + *message;
  return true;
}

// Sends `request` with the answer left raw (an error answer is parsed too,
// into `answer`); true for a 2xx status.
bool send_raw(const JSON_RESTful_Client_var& cli, const HTTP_Request& request, json_spirit::Value& answer)
{
  HTTP_Response response;
  bool const sent = cli->send(request, response);
  // An empty body leaves `answer` as the caller passed it.
  if (!response.body().empty())
    loads_json(response.body(), answer);
  return sent;
}

// The NameNode's error in the answer, when there is one, on its own line.
void log_remote_exception(const json_spirit::Value& answer)
{
  std::string text;
  if (remote_exception(answer, text))
    ACE_ERROR((LM_ERROR, ACE_TEXT("WebHDFS answered %s\n"), text.c_str()));
}

void log_refused_path(const char* op)
{
  ACE_ERROR((LM_ERROR,
             ACE_TEXT("Refused the WebHDFS '%s' request: a path is not one HDFS can hold "
                      "(NUL, CR or LF, or a '.' or '..' component).\n"),
             op));
}

void log_refused_snapshot_name(const char* op)
{
  ACE_ERROR((LM_ERROR, ACE_TEXT("Refused the WebHDFS '%s' request: the snapshot name holds NUL, CR or LF.\n"), op));
}

// Every listed key is required, so one FileStatus missing any of them throws, and ls turns that
// into a failed listing.
HDFS_Manager::Path_Entry path_entry(const json_spirit::Object& status)
{
  HDFS_Manager::Path_Entry e;
  json_spirit::extract_or_throw(status)("pathSuffix", e.name)("type", e.type)("blockSize", e.size)(
    "permission", e.permission)("owner", e.owner)("group", e.group)("replication", e.replication)(
    "blockSize", e.block_size)("accessTime", e.atime)("modificationTime", e.mtime)("length", e.length);
  return e;
}

}  // namespace

HDFS_Manager::HDFS_Manager() = default;

HDFS_Manager::~HDFS_Manager() = default;

bool HDFS_Manager::init(const json_spirit::Object& cluster)
{
  // "namenodes" is fetched only so that a record without it throws here and fails init; "uuid"
  // goes on to Kerberos and the REST client.
  try {
    std::string uuid;
    const json_spirit::Array* namenodes = nullptr;
    json_spirit::extract_or_throw(cluster)("uuid", uuid)("namenodes", namenodes);

    json_spirit::Object active;
    if (!find_active_namenode(cluster, active)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to find active namenode.\n")));
      return false;
    }
    NameNode_Endpoint nn;
    nn.extract(active);
    // For any other auth type, `options` stays default-constructed and is passed to connect as it
    // is.
    Hadoop_Auth_Type const auth = nn.auth_type();
    KRB5_GSS_Initiator::KRB5_Options options;
    if (auth == AUTH_TYPE_KERBEROS &&
        !prepare_http_kerberos(uuid, nn.uuid, nn.hdfs_host, nn.extended_attrs, options)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to set set_kerberos_options.\n")));
      return false;
    }
    if (!connect(nn.hdfs_host.c_str(), static_cast<std::uint32_t>(nn.hdfs_rest_api_port), nn.hdfs_rest_api_ssl,
                 nn.hdfs_user.c_str(), auth, options, uuid.c_str())) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to connect WebHDFS.\n")));
      return false;
    }
  }
  catch (const std::exception& e) {
    // A missing or mistyped "uuid" or "namenodes", or any other std::exception thrown while
    // binding, ends here as a logged false.
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to init HDFS_Manager, error=%s.\n"), e.what()));
    return false;
  }
  return true;
}

bool HDFS_Manager::connect(const char* host, std::uint32_t port, bool ssl, const char* user,
                           Hadoop_Auth_Type auth_type, const KRB5_GSS_Initiator::KRB5_Options& opts,
                           const char* cluster_uuid)
{
  cli_ = make_namenode_rest_client(host, port, ssl, auth_type, opts, cluster_uuid);
  LUMO_CHECK_NOT_NULL(cli_, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(user, false);
  user_ = user;
  return true;
}

bool HDFS_Manager::make_request(const char* path, const char* op, HTTP_Request& request, const char* name,
                                const char* value) const
{
  std::string uri;
  // Only `path` is checked here, so callers must vet any other path-like value they send (rename's
  // destination) themselves.
  if (!webhdfs_uri(path, uri)) {
    log_refused_path(op);
    return false;
  }
  request.uri(std::move(uri));
  // The pairs are appended to any query the request already holds, and the builder's second
  // argument is true when that query is non-empty.
  std::string& query = request.query_string_buffer();
  HTTP_Query_String_Builder(std::back_inserter(query), !query.empty())("user.name", user_.c_str())("op", op)(
    name, value);
  return true;
}

bool HDFS_Manager::ls(const char* path, Path_Entries& entries)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  HTTP_Request request(HTTP_METHOD_GET, "", true);
  if (!make_request(path, "LISTSTATUS", request))
    return false;

  // The NameNode's errors (a missing path, a standby NameNode) come with an
  // error status, which fails the get, and a RemoteException answer.
  json_spirit::Value answer;
  // get fails on an error status but still leaves the parsed error body in `answer`, so the
  // RemoteException is examined before `listed`.
  bool const listed = cli_->get(request, answer);
  try {
    const json_spirit::Object* obj = answer.type() == json_spirit::obj_type ? &answer.get_obj() : nullptr;
    if (const json_spirit::Object* error = obj ? json_spirit::object_get_object(*obj, "RemoteException") : nullptr) {
      std::string exception, message;
      // A RemoteException that lacks "exception" or "message" throws, and the catch below logs it
      // instead.
      json_spirit::extract_or_throw(*error)("exception", exception)("message", message);
      ACE_ERROR((LM_ERROR, ACE_TEXT("List path(%s) failed: exception=%s, message=%s\n"), path, exception.c_str(),
                 message.c_str()));
      return false;
    }
    if (!listed) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to ls %s, result = %s.\n"), path, JSON_Dump(answer, false).c_str()));
      return false;
    }
    // Entries are appended to what the caller passed. If a later FileStatus throws, the entries
    // already pushed stay in `entries` even though the call returns false.
    const json_spirit::Object& statuses = json_spirit::object_get_object_or_throw(answer.get_obj(), "FileStatuses");
    for (const json_spirit::Value& status : json_spirit::object_get_array_or_throw(statuses, "FileStatus"))
      entries.push_back(path_entry(status.get_obj()));
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list path(%s): %s\n"), path, e.what()));
    return false;
  }
  return true;
}

bool HDFS_Manager::mkdir(const char* path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  HTTP_Request request(HTTP_METHOD_PUT, "", true);
  if (!make_request(path, "MKDIRS", request))
    return false;

  json_spirit::Value answer;
  if (!cli_->put(request, &answer)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to mkdir %s, result %s.\n"), path, JSON_Dump(answer, false).c_str()));
    return false;
  }
  try {
    // A non-object answer, or a missing or non-boolean "boolean", throws into the catch and counts
    // as a failure.
    if (!json_spirit::object_get_bool_or_throw(answer.get_obj(), "boolean")) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to mkdir %s.\n"), path));
      return false;
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to mkdir %s: %s\n"), path, e.what()));
    return false;
  }
  return true;
}

bool HDFS_Manager::rm(const char* path, bool is_recursive)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  HTTP_Request request(HTTP_METHOD_DELETE, "", true);
  // "recursive" is always sent as "true" or "false", so a non-recursive delete of a non-empty
  // directory gets an error answer.
  if (!make_request(path, "DELETE", request, "recursive", is_recursive ? "true" : "false"))
    return false;

  // An error answer (a non-empty directory, a path below a snapshot, a
  // standby NameNode) means the path is still there.
  json_spirit::Value answer;
  // send_raw keeps the body of an error status parsed in `answer`, for the checks and the log
  // below.
  bool const sent = send_raw(cli_, request, answer);
  std::string error;
  // A RemoteException fails the call even when the status counted as a success.
  if (!sent || remote_exception(answer, error)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to send a request for the 'RM' operation to WebHDFS, path: %s.\n"), path));
    log_remote_exception(answer);
    return false;
  }
  // "boolean" false says nothing was deleted: fine for a path that was not
  // there, a failure for one the NameNode kept (the root, say).
  const json_spirit::Value* deleted =
    answer.type() == json_spirit::obj_type ? json_spirit::object_get_value(answer.get_obj(), "boolean") : nullptr;
  // Only an explicit "boolean": false goes on to the existence check. An absent, non-boolean or
  // true value, or a non-object answer, counts as removed.
  if (deleted == nullptr || deleted->type() != json_spirit::bool_type || deleted->get_bool())
    return true;
  bool present = true;
  // For example, rm("/gone", false) answered with {"boolean":false} asks GETFILESTATUS. That
  // answers FileNotFoundException, so present becomes false and rm returns true. Had the path
  // still been there, rm would return false.
  if (!exists(path, present))
    return false;
  if (present) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("WebHDFS did not remove %s: the path is still there.\n"), path));
    return false;
  }
  return true;
}

bool HDFS_Manager::exists(const char* path, bool& present)
{
  // This neither checks `path` nor cli_; its caller rm has already done both.
  HTTP_Request request(HTTP_METHOD_GET, "", true);
  if (!make_request(path, "GETFILESTATUS", request))
    return false;
  json_spirit::Value answer;
  bool const sent = send_raw(cli_, request, answer);
  std::string error;
  // Any 2xx status means the NameNode found the path, whatever the body holds.
  if (sent) {
    present = true;
    return true;
  }
  // 21 is the length of "FileNotFoundException", so this prefix test matches the text
  // remote_exception builds. Only that exception means absence; any other error leaves `present`
  // unchanged and fails.
  if (remote_exception(answer, error) && error.compare(0, 21, "FileNotFoundException") == 0) {
    present = false;
    return true;
  }
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get the status of %s from WebHDFS.\n"), path));
  log_remote_exception(answer);
  return false;
}

bool HDFS_Manager::rename(const char* path, const char* target_path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(target_path, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  // make_request checks only the source path, so the destination, sent as a query value, is vetted
  // here by the same rule.
  if (!is_acceptable_hdfs_path(target_path)) {
    log_refused_path("RENAME");
    return false;
  }
  HTTP_Request request(HTTP_METHOD_PUT, "", true);
  if (!make_request(path, "RENAME", request, "destination", target_path))
    return false;

  json_spirit::Value answer;
  if (!cli_->put(request, &answer)) {
    ACE_ERROR((LM_ERROR,
               ACE_TEXT("Failed to send a request for the 'RENAME' operation to WebHDFS, path: %s, target_path: %s.\n"),
               path, target_path));
    log_remote_exception(answer);
    return false;
  }
  try {
    // A non-object answer or a missing "boolean" throws into the catch; false means the NameNode
    // did not rename.
    if (!json_spirit::object_get_bool_or_throw(answer.get_obj(), "boolean")) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to rename '%s' to '%s'.\n"), path, target_path));
      return false;
    }
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse rename response: %s\n"), e.what()));
    return false;
  }
  return true;
}

bool HDFS_Manager::allow_snapshot(const char* path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  HTTP_Request request(HTTP_METHOD_PUT, "", true);
  if (!make_request(path, "ALLOWSNAPSHOT", request))
    return false;
  // Only the status decides; no answer body is read.
  if (!cli_->put(request)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to allowSnapshot %s.\n"), path));
    return false;
  }
  return true;
}

bool HDFS_Manager::disallow_snapshot(const char* path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  HTTP_Request request(HTTP_METHOD_PUT, "", true);
  if (!make_request(path, "DISALLOWSNAPSHOT", request))
    return false;
  if (!cli_->put(request)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to disallowSnapshot %s.\n"), path));
    return false;
  }
  return true;
}

bool HDFS_Manager::create_snapshot(const char* path, const char* snapshotname, std::string& snap_path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(snapshotname, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  // The snapshot name goes into the query, so names holding NUL, CR or LF are refused before any
  // request is built.
  if (!is_acceptable_snapshot_name(snapshotname)) {
    log_refused_snapshot_name("CREATESNAPSHOT");
    return false;
  }
  HTTP_Request request(HTTP_METHOD_PUT, "", true);
  if (!make_request(path, "CREATESNAPSHOT", request, "snapshotname", snapshotname))
    return false;

  json_spirit::Value answer;
  if (!cli_->put(request, &answer)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to create snapshot %s, result %s.\n"), path,
               JSON_Dump(answer, false).c_str()));
    return false;
  }
  try {
    // snap_path is assigned only when "Path" is present as a string; on any failure it keeps its
    // old value.
    snap_path = std::move(json_spirit::object_get_str_or_throw(answer.get_obj(), "Path"));
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse the response while createSnapshot: %s.\n"), e.what()));
    return false;
  }
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("Created snapshot %s\n"), snap_path.c_str()));
  return true;
}

bool HDFS_Manager::delete_snapshot(const char* path, const char* snapshotname)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, false);
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(snapshotname, false);
  LUMO_CHECK_NOT_NULL(cli_, false);
  if (!is_acceptable_snapshot_name(snapshotname)) {
    log_refused_snapshot_name("DELETESNAPSHOT");
    return false;
  }
  HTTP_Request request(HTTP_METHOD_DELETE, "", true);
  if (!make_request(path, "DELETESNAPSHOT", request, "snapshotname", snapshotname))
    return false;

  // Success is an empty 200; an error answer (no such snapshot, say) is not.
  json_spirit::Value answer;
  bool const deleted = cli_->del(request, &answer);
  std::string error;
  // The call fails on a failed del or on a RemoteException body, even under a success status.
  if (!deleted || remote_exception(answer, error)) {
    std::string const p(path);
    // The log rebuilds the snapshot's path, adding '/' only when `path` lacks a trailing one:
    // "/data" and "/data/" with "s1" both give "/data/.snapshot/s1".
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to deleteSnapshot %s%s.snapshot/%s.\n"), path,
               !p.empty() && p.back() == '/' ? "" : "/", snapshotname));
    log_remote_exception(answer);
    return false;
  }
  return true;
}
