/*
 * Sends one JSON-RPC 2.0 request to the configured backup server and checks its answer.
 * global_json_rpc numbers the request from a process-wide counter, writes it as JSON, adds the
 * credential from set_backupd_auth_headers and posts it. It retries with back-off only while no
 * HTTP exchange completes. A completed exchange with a non-OK status fails at once; otherwise
 * read_answer parses the body, matches its id to the request's number and hands over the result
 * only when it has the expected kind.
 */
#include "host/agent/global_json_rpc.h"

#include <ace/Log_Msg.h>

#include <atomic>
#include <string>

#include "host/agent/backupd_auth.h"
#include "host/agent/websocket_options.h"
#include "host/http/http_session.h"
#include "host/json/json_text.h"
#include "host/util/exponential_backoff_iterator.h"
#include "json_spirit/assign.h"
#include "lumo/check.h"

const char* const BACKUPD_JSON_RPC_PATH = "/v5/jsonrpc";

namespace {

const int DEFAULT_TIMEOUT_SECONDS = 120;

// Shared by all threads; the post-increment hands each call a distinct id, e.g. the first call
// sends 1 and the next 2, so an answer carrying another number is refused.
std::atomic<long long> next_id{1};

// The answer's text, parsed; false after a log line when it is no JSON-RPC
// response to our request.
bool read_answer(const char* method, long long id, const std::string& text, json_spirit::Value& result,
                 json_spirit::Value_type result_type)
{
  json_spirit::Value answer;
  if (!loads_json(text, answer) || answer.type() != json_spirit::obj_type) {
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': the backup server's answer is not a JSON object.\n", method));
    return false;
  }
  json_spirit::Object& obj = answer.get_obj();
  const json_spirit::Value* answer_id = json_spirit::object_get_value(obj, "id");
  // The id is checked before the error member, so an error answer whose id is not this request's
  // number is reported as belonging to another request.
  if (answer_id == nullptr || answer_id->type() != json_spirit::int_type || answer_id->get_int64() != id) {
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': the answer belongs to another request.\n", method));
    return false;
  }
  if (const json_spirit::Object* error = json_spirit::object_get_object(obj, "error")) {
    long long code = 0;
    std::string message;
    json_spirit::object_get(*error, "code", code);
    json_spirit::object_get(*error, "message", message);
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s' failed at the backup server: %d %s\n", method, static_cast<int>(code),
               message.c_str()));
    return false;
  }
  auto found = obj.find("result");
  if (found == obj.end()) {
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': the answer has neither result nor error.\n", method));
    return false;
  }
  // null_type skips the kind check: instance.query asks for array_type and fails on an object,
  // while a null_type caller takes whatever came.
  if (result_type != json_spirit::null_type && found->second.type() != result_type) {
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': the result is a %s, not a %s.\n", method,
               json_spirit::value_type_name(found->second.type()), json_spirit::value_type_name(result_type)));
    return false;
  }
  // `result` is assigned only here, so it is left untouched on every failure path.
  result = std::move(found->second);
  return true;
}

}  // namespace

bool global_json_rpc(const char* method, const json_spirit::Value& params, int timeout_seconds,
                     json_spirit::Value& result, json_spirit::Value_type result_type, int retries)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(method, false);
  WebSocket_Options* backupd = WebSocket_Options::instance();
  std::string const host = backupd->host();
  if (host.empty()) {
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': no backup server is configured.\n", method));
    return false;
  }
  // Any value below 1 means the default: 0 or -1 gives 120 seconds, while 30 gives 30; the value
  // is passed for all three timeout arguments of the session.
  int const timeout = timeout_seconds > 0 ? timeout_seconds : DEFAULT_TIMEOUT_SECONDS;

  long long const id = next_id++;
  json_spirit::Object request;
  json_spirit::insert(request)("jsonrpc", "2.0")("id", id)("method", method)("params", params);
  JSON_Dump body(json_spirit::Value(std::move(request)), false);
  if (!body.ok()) {
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': the params cannot be written as JSON.\n", method));
    return false;
  }
  HTTP_Request http(HTTP_METHOD_POST, BACKUPD_JSON_RPC_PATH);
  http.headers().put(HTTP_HEAD_CONTENT_TYPE, "application/json");
  if (!set_backupd_auth_headers(http.headers()))
    return false;

  HTTP_Session_var session = HTTP_Session_Factory::create(host.c_str(), backupd->port(), backupd->ssl(), nullptr, 0,
                                                          nullptr, true, timeout, timeout, timeout, 0);
  if (!session)
    return false;
  HTTP_Response response;
  // A negative retries count is passed as 0; the iterator yields the wait in seconds before each
  // further attempt.
  Exponential_Backoff_Iterator wait(1, retries > 0 ? static_cast<unsigned>(retries) : 0u, 60, true);
  Exponential_Backoff_Iterator const end;
  // Only a failed exchange repeats; once the iterator reaches the default-constructed end the call
  // logs and gives up, so an HTTP or JSON-RPC error answer is never resent.
  for (int attempt = 1; !session->exchange(http, &body.str(), response); ++attempt, ++wait) {
    if (!(wait != end)) {
      ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': no answer from the backup server %s:%u.\n", method, host.c_str(),
                 static_cast<unsigned>(backupd->port())));
      return false;
    }
    ACE_DEBUG((LM_INFO, "Retry(%d) %N:%l at %u second(s) later.\n", attempt, *wait));
    wait.sleep();
  }
  if (!response.status_ok()) {
    ACE_ERROR((LM_ERROR, "%N:%l JSON-RPC '%s': the backup server answered HTTP status %d.\n", method,
               response.status()));
    return false;
  }
  return read_answer(method, id, response.body(), result, result_type);
}
