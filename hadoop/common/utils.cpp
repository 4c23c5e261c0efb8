/*
 * Downloads an operator-uploaded file from the backup server over an existing HTTP session, and
 * reads a job's cancel state. hadoop_session_get_file checks the name and builds one GET request
 * under /v5/hadoop/upload_file/. It authenticates that request once, then sends it again with
 * exponential back-off until it succeeds or the retry count, the wait budget or the back-off
 * iterator runs out.
 */
#include "hadoop/common/utils.h"

#include <ace/Log_Msg.h>

#include <cstring>
#include <iterator>

#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"
#include "host/http/http_get_file.h"
#include "host/http/http_request.h"
#include "host/util/exponential_backoff_iterator.h"
#include "lumo/check.h"
#include "lumo/http_helpers.h"

namespace {

// The name becomes one segment of the request path, so it must not be able
// to climb out of the upload directory or split the request line.
bool plain_file_name(const std::string& name)
{
  if (name.empty() || name == "." || name == "..")
    return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
      return false;
  return true;
}

std::string url_segment(const std::string& name)
{
  std::string out;
  http_encode_string_i(name.c_str(), HUT_FLAG_SLASH | HUT_FLAG_UPPERCASE, std::back_inserter(out));
  return out;
}

bool add_authentication(HTTP_Request& request)
{
  Host_Manager* host = Host_Manager::instance();
  // A configured access key is sent as it is. Without one, the host answers a challenge from the
  // backupd endpoint and sends that result instead, and failing to get it fails the download
  // before any attempt.
  if (host->access_key_size() != 0) {
    request.headers().put(HTTP_HEAD_X_ACCESS_KEY, host->access_key());
    return true;
  }
  WebSocket_Options* backupd = WebSocket_Options::instance();
  std::string result;
  if (!host->get_challenge_result(backupd->host(), backupd->port(), backupd->ssl(), result)) {
    ACE_ERROR((LM_ERROR, "Failed to get change result.\n"));
    return false;
  }
  request.headers().put(HTTP_HEAD_X_BACKUPD_LOCAL_AUTH, result.c_str());
  return true;
}

}  // namespace

bool hadoop_session_get_file(ACE_Intrusive_Auto_Ptr<HTTP_Session> session, const std::string& name,
                             const std::string& local_path, int retries, int timeout)
{
  // Without a session every attempt would fail alike until the budget ends.
  LUMO_CHECK_NOT_NULL(session.get(), false);
  if (!plain_file_name(name)) {
    ACE_ERROR((LM_ERROR, "%N:%l Refusing to download Hadoop file: its name is not a plain file name.\n"));
    return false;
  }
  HTTP_Request request(HTTP_METHOD_GET, "/");
  request.uri("/v5/hadoop/upload_file/" + url_segment(name));
  if (!add_authentication(request))
    return false;

  Exponential_Backoff_Iterator it(1, 4294967295u, 60, true);
  Exponential_Backoff_Iterator const end;
  for (int n = 1;; ++n, ++it) {
    if (http_session_get_file(session, request, local_path))
      return true;
    // n counts attempts, so retries = 2 allows three in all: after the third failure 3 <= 2 is
    // false. The timeout is compared with it.cumulation(), and reaching the iterator's end also
    // stops.
    bool const more = (retries < 0 || n <= retries)
                      && (timeout < 0 || it.cumulation() < static_cast<unsigned>(timeout)) && it != end;
    if (!more) {
      ACE_ERROR((LM_ERROR, "Failed to get Hadoop file %s from backupd, timeout seconds = %ds.\n",
                 request.uri().c_str(), timeout));
      return false;
    }
    ACE_DEBUG((LM_INFO, "Retry(%d) %N:%l at %u second(s) later.\n", n, *it));
    it.sleep();
  }
}

bool is_job_canceled(const Job_Activity* act)
{
  // A null activity logs and counts as not cancelled.
  LUMO_CHECK_NOT_NULL(act, false);
  // The job side writes the state from another process; one atomic read.
  int const state = act->state.load(std::memory_order_acquire);
  return state == JOB_STATE_CANCELING || state == JOB_STATE_CANCELED || state == JOB_STATE_ABORTING;
}
