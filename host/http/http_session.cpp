/*
 * Runs HTTP requests on a libcurl easy handle owned by each session. exchange holds the session's
 * mutex for the whole request, builds the header list once, and then loops over redirect hops,
 * each with connection retries, calling perform. perform resets the handle's options and installs
 * on_header and on_body, which fill the caller's HTTP_Response through a Transfer record shared by
 * all hops and attempts. Redirects are followed only to the same scheme, host and port. The
 * factory assembles settings and hands back a null pointer when no usable handle can be made.
 */
#include "host/http/http_session.h"

#include <ace/Log_Msg.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/http/curl_library.h"

namespace {

// Only reached through a session whose handle was made: the library is
// loaded by then.
const Curl_Library& curl()
{
  return *curl_library();
}

bool is_absolute_url(const std::string& uri)
{
  // Case-insensitive prefix test; any other target is treated as a path on the session's server.
  return ::strncasecmp(uri.c_str(), "http://", 7) == 0 || ::strncasecmp(uri.c_str(), "https://", 8) == 0;
}

// What the callbacks of one transfer share.
struct Transfer {
  HTTP_Response* response;
  HTTP_Body_Sink* sink;
  std::size_t max_body;
  // Set by on_body just before it returns 0, so exchange can name the reason for the write error
  // libcurl then reports.
  bool too_large = false;
  bool sink_failed = false;
};

// "HTTP/1.1 200 OK", "HTTP/2 404"
void parse_status_line(const std::string& line, HTTP_Response& response)
{
  // Clearing here drops the headers and body of an earlier answer in the same transfer.
  response.clear();
  std::size_t sp = line.find(' ');
  std::string version = line.substr(0, sp);
  std::size_t dot = version.find('.');
  // "HTTP/1.0" gives minor version 0; "HTTP/2" has no dot and gives 1.
  response.minor_version(dot == std::string::npos ? 1 : std::atoi(version.c_str() + dot + 1));
  if (sp == std::string::npos)
    return;
  // atoi stops at the space, so "200 OK" gives 200; the reason is only set when a second space
  // follows.
  response.status(std::atoi(line.c_str() + sp + 1));
  std::size_t sp2 = line.find(' ', sp + 1);
  if (sp2 != std::string::npos)
    response.reason(line.substr(sp2 + 1));
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user)
{
  auto* t = static_cast<Transfer*>(user);
  // libcurl delivers one header line per call; returning anything but len aborts the transfer, so
  // every line is acknowledged.
  std::size_t const len = size * n;
  std::string line(data, len);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {
    // Every answer (a redirect, an interim 100) starts afresh.
    parse_status_line(line, *t->response);
    return len;
  }
  std::size_t colon = line.find(':');
  // Skips the blank line that ends the header block and lines with no name.
  if (colon == std::string::npos || colon == 0)
    return len;
  std::string name = line.substr(0, colon);
  std::size_t v = line.find_first_not_of(" \t", colon + 1);
  std::string value = v == std::string::npos ? std::string() : line.substr(v);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.pop_back();
  // Table names go in by id, others by name; replace false joins repeated headers with ", ".
  int id = http_head_id(name.data(), name.size());
  if (id >= 0)
    t->response->headers().put(id, value.c_str(), false);
  else
    t->response->headers().put(name, value.c_str(), false);
  return len;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user)
{
  auto* t = static_cast<Transfer*>(user);
  std::size_t const len = size * n;
  // Only answers that status_ok accepts go to the sink; error bodies stay in memory under the size
  // limit.
  if (t->sink != nullptr && t->response->status_ok()) {
    if (!t->sink->write(data, len)) {
      t->sink_failed = true;
      // Returning 0 makes libcurl stop the transfer with a write error.
      return 0;
    }
    return len;
  }
  std::string& body = t->response->body();
  // With the default 64 MiB limit, a body already 10 bytes short of it refuses a further 16-byte
  // chunk and the transfer ends.
  if (body.size() + len > t->max_body) {
    t->too_large = true;
    return 0;
  }
  body.append(data, len);
  return len;
}

// Owns the curl_slist handed to libcurl; a failed append leaves the old list in place, so the
// destructor still frees it.
struct Header_List {
  curl_slist* list = nullptr;
  ~Header_List()
  {
    if (list != nullptr)
      curl().slist_free_all(list);
  }
  bool add(const std::string& line)
  {
    curl_slist* next = curl().slist_append(list, line.c_str());
    if (next == nullptr)
      return false;
    list = next;
    return true;
  }
};

bool has_header(const HTTP_Headers* h, const std::string& name)
{
  return h != nullptr && h->get(name) != nullptr;
}

bool build_headers(Header_List& out, const HTTP_Request& request, const std::string* body,
                   const HTTP_Headers* extra)
{
  const HTTP_Headers& own = request.headers();
  // Extra headers go first and are skipped when the request sets the same name; the request's own
  // follow.
  if (extra != nullptr)
    for (const auto& f : extra->fields())
      if (!has_header(&own, f.first) && !out.add(f.first + ": " + f.second))
        return false;
  for (const auto& f : own.fields())
    if (!out.add(f.first + ": " + f.second))
      return false;
  // libcurl would otherwise wait for "100 Continue" before sending a body.
  if (!out.add("Expect:"))
    return false;
  // A body without any Content-Type is sent as JSON.
  if (body != nullptr && !has_header(&own, "Content-Type") && !has_header(extra, "Content-Type")
      && !out.add("Content-Type: application/json"))
    return false;
  // Closing is only asked for when the request itself does not set Connection.
  if (!request.keep_alive() && !has_header(&own, "Connection") && !out.add("Connection: close"))
    return false;
  return true;
}

// "scheme://host:port" of a URL (the port made explicit); empty when it
// does not parse.
std::string url_origin(const std::string& url)
{
  std::string origin;
  CURLU* u = curl().url();
  if (u == nullptr)
    return origin;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (curl().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
      && curl().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
      && curl().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK
      && curl().url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
    origin = std::string(scheme) + "://" + host + ":" + port;
  curl().free(scheme);
  curl().free(host);
  curl().free(port);
  curl().url_cleanup(u);
  for (char& ch : origin)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return origin;
}

// For log lines: the URL without its query, which may carry names or tokens.
std::string url_for_log(const std::string& url)
{
  return url.substr(0, url.find('?'));
}

}  // namespace

HTTP_Session::HTTP_Session(HTTP_Session_Settings settings)
  : settings_(std::move(settings)), curl_(nullptr)
{
  const Curl_Library* lib = curl_library();
  // A handle that could not be made leaves curl_ null, which valid() and exchange check.
  curl_ = lib != nullptr ? lib->easy_init() : nullptr;
}

HTTP_Session::~HTTP_Session()
{
  if (curl_ != nullptr)
    curl().easy_cleanup(curl_);
}

void HTTP_Session::tls_options(const HTTP_TLS_Options& options)
{
  // The mutex keeps the change out of a running exchange; perform reads the TLS settings afresh
  // for each request.
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.tls = options;
}

std::string HTTP_Session::url(const HTTP_Request& request) const
{
  std::string target = request.target();
  if (is_absolute_url(target))
    return target;
  std::string u = settings_.ssl ? "https://" : "http://";
  if (settings_.host.find(':') != std::string::npos && settings_.host.front() != '[')
    u += "[" + settings_.host + "]";
  else
    u += settings_.host;
  u += ":" + std::to_string(settings_.port);
  // Adds the slash a relative target lacks, and makes an empty target "/".
  if (target.empty() || target.front() != '/')
    u += '/';
  u += target;
  return u;
}

bool HTTP_Session::exchange(const HTTP_Request& request, const std::string* body, HTTP_Response& response,
                            HTTP_Body_Sink* sink, const HTTP_Headers* extra_headers)
{
  // Held across all hops and retries, so requests on one session never share the handle at once.
  std::lock_guard<std::mutex> lock(mutex_);
  response.clear();
  const char* method = http_method_string(request.method());
  std::string url = this->url(request);
  if (curl_ == nullptr || method == nullptr) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to send HTTP request to %s: %s.\n", url_for_log(url).c_str(),
               curl_ == nullptr ? "no HTTP handle" : "unknown method"));
    return false;
  }
  Header_List headers;
  if (!build_headers(headers, request, body, extra_headers)) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to build HTTP headers for %s.\n", url_for_log(url).c_str()));
    return false;
  }

  int m = request.method();
  // The Transfer lives across hops and attempts; perform clears the response at the start of each.
  Transfer t{&response, sink, settings_.max_body_size};
  // Redirects are followed here rather than by libcurl, so that the request
  // with its headers (access keys among them) never leaves the server the
  // session was made for.
  for (int hops = 0;; ++hops) {
    char error[CURL_ERROR_SIZE];
    CURLcode rc = CURLE_OK;
    // connect_retries 2 allows up to 3 attempts, a negative value one; only a failed connection is
    // tried again.
    for (int attempt = 0; attempt <= std::max(0, settings_.connect_retries); ++attempt) {
      rc = static_cast<CURLcode>(perform(url, m, body, headers.list, &t, error));
      if (rc != CURLE_COULDNT_CONNECT)
        break;
    }
    if (rc != CURLE_OK) {
      // The Transfer flags come first because libcurl then reports only a generic write error.
      const char* why = t.too_large ? "response body too large"
                      : t.sink_failed ? "failed to store the response body"
                      : error[0] != '\0' ? error : curl().easy_strerror(rc);
      ACE_ERROR((LM_ERROR, "%N:%l Failed to %s %s: %s.\n", http_method_string(m), url_for_log(url).c_str(), why));
      return false;
    }
    int const status = response.status();
    bool const redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const char* next = nullptr;
    // When no further hop is allowed (max_redirects 0 follows none), the redirect answer itself is
    // returned as a success.
    if (!redirect || hops >= settings_.max_redirects
        || curl().easy_getinfo(curl_, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr)
      return true;
    if (url_origin(next) != url_origin(url)) {
      ACE_ERROR((LM_WARNING, "%N:%l Not following the redirect of %s to another server (%s).\n",
                 url_for_log(url).c_str(), url_origin(next).c_str()));
      return true;
    }
    url = next;
    // As browsers do: 303, and 301/302 after a POST, continue with a GET.
    if (status == 303 || ((status == 301 || status == 302) && m == HTTP_METHOD_POST)) {
      m = HTTP_METHOD_GET;
      body = nullptr;
    }
  }
}

int HTTP_Session::perform(const std::string& url, int method, const std::string* body, curl_slist* headers,
                               void* transfer, char* error)
{
  CURL* c = curl_;
  // Options start from scratch for every request; the connection cache survives.
  curl().easy_reset(c);
  // Without this, a retried attempt would append to a body left by the failed one.
  static_cast<Transfer*>(transfer)->response->clear();
  error[0] = '\0';
  curl().easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for its time-outs, which matters when several threads run
  // sessions.
  curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(c, CURLOPT_URL, url.c_str());
  // Limits the URL, and any redirect target, to http and https.
  curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl().easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl().easy_setopt(c, CURLOPT_HEADERDATA, transfer);
  curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl().easy_setopt(c, CURLOPT_WRITEDATA, transfer);
  // A configured value of 0 or less becomes 1 second.
  curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::max(1, settings_.connect_timeout)));
  // No progress for this long while sending or receiving ends the transfer;
  // a whole-transfer limit would cut long downloads.
  curl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // With send 30 and receive 120, a transfer moving under 1 byte per second for 120 seconds is
  // ended.
  curl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max(1, std::max(settings_.send_timeout, settings_.recv_timeout))));
  if (!settings_.keep_alive)
    curl().easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  if (!settings_.bind_address.empty())
    curl().easy_setopt(c, CURLOPT_INTERFACE, settings_.bind_address.c_str());
  // Checks the peer's certificate and that it names the host, and accepts nothing below TLS 1.2.
  curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl().easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!settings_.tls.ca_file.empty())
    curl().easy_setopt(c, CURLOPT_CAINFO, settings_.tls.ca_file.c_str());
  if (!settings_.tls.ca_path.empty())
    curl().easy_setopt(c, CURLOPT_CAPATH, settings_.tls.ca_path.c_str());

  // A GET with a body falls through to the custom-request branch so the body is sent.
  if (method == HTTP_METHOD_GET && body == nullptr) {
    curl().easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (method == HTTP_METHOD_HEAD) {
    // NOBODY keeps libcurl from waiting for a body a HEAD answer does not have.
    curl().easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    if (body != nullptr || method == HTTP_METHOD_PUT || method == HTTP_METHOD_POST || method == HTTP_METHOD_PATCH) {
      // An empty body still gets "Content-Length: 0", which some servers
      // require on PUT and POST.
      curl().easy_setopt(c, CURLOPT_POSTFIELDS, body != nullptr ? body->data() : "");
      curl().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body != nullptr ? body->size() : 0));
    }
    // Overrides the POST that POSTFIELDS implies with the request's own method name.
    curl().easy_setopt(c, CURLOPT_CUSTOMREQUEST, http_method_string(method));
  }
  CURLcode rc = curl().easy_perform(c);
  // The error buffer is the caller's stack array, so the handle must not keep pointing at it.
  curl().easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  return static_cast<int>(rc);
}

ACE_Intrusive_Auto_Ptr<HTTP_Session> HTTP_Session_Factory::create(const char* host, ACE_UINT16 port, bool ssl,
                                                                  const char* bind_address, int connect_retries,
                                                                  const HTTP_TLS_Options* tls, bool keep_alive,
                                                                  int connect_timeout, int send_timeout,
                                                                  int recv_timeout, int max_redirects)
{
  // An empty host is refused before any settings are built.
  if (host == nullptr || *host == '\0') {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to create HTTP session: no host.\n"));
    return ACE_Intrusive_Auto_Ptr<HTTP_Session>();
  }
  HTTP_Session_Settings s;
  s.host = host;
  s.port = port;
  s.ssl = ssl;
  if (bind_address != nullptr)
    s.bind_address = bind_address;
  s.connect_retries = connect_retries;
  s.tls = tls != nullptr ? *tls : HTTP_TLS_Options::defaults();
  s.keep_alive = keep_alive;
  s.connect_timeout = connect_timeout;
  s.send_timeout = send_timeout;
  s.recv_timeout = recv_timeout;
  s.max_redirects = max_redirects;
  HTTP_Session* session = new (std::nothrow) HTTP_Session(std::move(s));
  if (session == nullptr) {
    errno = ENOMEM;
    return ACE_Intrusive_Auto_Ptr<HTTP_Session>();
  }
  // Wrapped before the check so a session without a handle is released on the error return.
  ACE_Intrusive_Auto_Ptr<HTTP_Session> var(session);
  if (!var->valid()) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to create HTTP session to %s:%u.\n", host, static_cast<unsigned>(port)));
    return ACE_Intrusive_Auto_Ptr<HTTP_Session>();
  }
  return var;
}
