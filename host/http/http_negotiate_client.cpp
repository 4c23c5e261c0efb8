/*
 * Sends each request with an "Authorization: Negotiate <base64>" header built by a fresh
 * KRB5_GSS_Initiator, then, when the first step asked for it, checks the server's answer token to
 * complete mutual authentication. The initiator's calls run with KRB5_CONFIG set back to the file
 * captured at construction, under the process's Kerberos environment lock. The lock is released
 * around the network exchange and taken again for the second step. A request for which no token
 * could be built still goes out, and its answer is returned as is.
 */
#include "host/http/http_negotiate_client.h"

#include <ace/Log_Msg.h>
#include <strings.h>

#include "host/http/base64.h"
#include "host/krb5/krb5_env.h"
#include "host/util/env.h"
#include "host/util/secure_memset.h"

namespace {

const char NEGOTIATE[] = "Negotiate";

// The token of the Negotiate item of a WWW-Authenticate value ("Negotiate
// <base64>"); empty when there is none or the item is a bare challenge.
std::string negotiate_token(const char* header)
{
  // Items are split at commas and leading spaces are skipped; for "Basic realm=x, Negotiate abc= "
  // the second item matches and "abc=" comes back with trailing spaces cut.
  if (header == nullptr)
    return std::string();
  std::string const h = header;
  std::size_t const n = sizeof NEGOTIATE - 1;
  for (std::size_t pos = 0; pos <= h.size();) {
    std::size_t end = h.find(',', pos);
    if (end == std::string::npos)
      end = h.size();
    std::size_t b = h.find_first_not_of(' ', pos);
    // end - b > n guarantees h[b + n] lies inside the item, so "Negotiate" alone or "Negotiate,"
    // followed by more items does not match and the scan goes on.
    if (b < end && end - b > n && ::strncasecmp(h.c_str() + b, NEGOTIATE, n) == 0 && h[b + n] == ' ') {
      std::size_t t = h.find_first_not_of(' ', b + n);
      std::size_t e = h.find_last_not_of(' ', end - 1);
      // An item of "Negotiate" followed only by spaces finds no token start before end and yields
      // empty.
      return t < end ? h.substr(t, e + 1 - t) : std::string();
    }
    pos = end + 1;
  }
  return std::string();
}

}  // namespace

HTTP_Negotiate_Client::HTTP_Negotiate_Client(const char* host, ACE_UINT16 port, bool ssl,
                                             const KRB5_GSS_Initiator::KRB5_Options& options)
  : JSON_RESTful_Client(host, port, ssl), options_(options)
{
  // Reading the variable under the same lock that krb5_setenv users hold keeps the captured value
  // from being read halfway through another thread's change.
  std::lock_guard<std::recursive_mutex> lock(krb5_env_mutex());
  krb5_config_ = get_env_r("KRB5_CONFIG");
}

std::unique_lock<std::recursive_mutex> HTTP_Negotiate_Client::pin_krb5_config() const
{
  std::unique_lock<std::recursive_mutex> lock(krb5_env_mutex());
  // When KRB5_CONFIG was unset at construction, the environment is left as other threads set it.
  if (!krb5_config_.empty() && get_env_r("KRB5_CONFIG") != krb5_config_)
    krb5_setenv("KRB5_CONFIG", krb5_config_);
  // The lock is handed back still held, so KRB5_CONFIG stays pinned for as long as the caller
  // keeps it.
  return lock;
}

HTTP_Negotiate_Client::~HTTP_Negotiate_Client()
{
  if (!options_.password.empty())
    secure_memset(&options_.password[0], 0, options_.password.size());
}

std::string HTTP_Negotiate_Client::service_target() const
{
  if (options_.name_type == KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE)
    return options_.name;
  std::string host;
  const char* h = default_headers().get(HTTP_HEAD_HOST);
  if (h != nullptr && *h != '\0') {
    host = h;
    // "host:port" or "[v6]:port" names the host without the port.
    if (host.front() == '[') {
      // "[::1]:443" gives "::1".
      host = host.substr(1, host.find(']') - 1);
    } else if (host.find(':') != std::string::npos && host.find(':') == host.rfind(':')) {
      // "example:8080" gives "example"; an unbracketed value with several colons is kept whole.
      host.erase(host.find(':'));
    }
  } else {
    host = settings().host;
  }
  return "HTTP@" + host;
}

bool HTTP_Negotiate_Client::exchange(const HTTP_Request& request, const std::string* body, HTTP_Response& response)
{
  // A new initiator per request, so no security context spans two requests.
  KRB5_GSS_Initiator initiator(options_, service_target());
  HTTP_Request authorized = request;
  std::unique_lock<std::recursive_mutex> pinned = pin_krb5_config();
  int const rc = initiator.init_sec_context(0);
  // Unlocked before the network exchange so other threads can use the Kerberos environment
  // meanwhile.
  pinned.unlock();
  if (rc >= 0 && !initiator.output_token().empty()) {
    std::string header = std::string(NEGOTIATE) + " " + base64_encode(initiator.output_token());
    authorized.headers().put(HTTP_HEAD_AUTHORIZATION, header.c_str(), true);
  } else {
    ACE_ERROR((LM_ERROR, "%N:%l No Kerberos token for '%s'; sending the request without one.\n",
               initiator.target().c_str()));
  }
  if (!JSON_RESTful_Client::exchange(authorized, body, response))
    return false;
  // Only a first-step result of 1 leads to checking the server's token; any other result, or a
  // status that status_ok rejects, returns the answer unchecked.
  if (rc != 1 || !response.status_ok())
    return true;

  // The server proves itself with its answer token; a wrong one fails the
  // request. A server that sends none is taken at its word (over TLS its
  // certificate already did).
  std::string const token64 = negotiate_token(response.headers().get(HTTP_HEAD_WWW_AUTHENTICATE));
  if (token64.empty())
    return true;
  std::string token;
  // This lock stays held until the function returns.
  pinned = pin_krb5_config();
  // An undecodable token or a second step that does not return 0 fails the exchange even though an
  // answer arrived.
  if (!base64_decode(token64, token) || initiator.init_sec_context(token) != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l The server '%s' failed Kerberos mutual authentication.\n",
               initiator.target().c_str()));
    return false;
  }
  return true;
}
