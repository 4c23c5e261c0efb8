#ifndef HOST_HTTP_HTTP_NEGOTIATE_CLIENT_H
#define HOST_HTTP_HTTP_NEGOTIATE_CLIENT_H

// A JSON REST client that authenticates every request with HTTP Negotiate
// (SPNEGO, or raw Kerberos 5 when the options say so). The token is built by
// a KRB5_GSS_Initiator over the options' credential store (client keytab and
// credential cache) and sent with the request; the server's answer token,
// when there is one, must complete the context (mutual authentication).
// When no token can be built the request goes out without one, so the
// server's 401 shows in `status`.
//
// The acceptor is the options' name for NT_HOSTBASED_SERVICE; otherwise
// "HTTP@" and the host of the Host header when one is set on the client
// (set_header HTTP_HEAD_HOST), else the host the client connects to.
//
// The client keeps the krb5.conf that KRB5_CONFIG named when it was made:
// its tokens are built under the process's Kerberos environment lock
// (krb5_env.h) with KRB5_CONFIG put back to that file, so a client made for
// one cluster keeps its realm while other threads set up other clusters.

#include <mutex>
#include <string>

#include "host/http/json_restful_client.h"
#include "host/krb5/krb5_gss_initiator.h"

class HTTP_Negotiate_Client : public JSON_RESTful_Client {
public:
  HTTP_Negotiate_Client(const char* host, ACE_UINT16 port, bool ssl, const KRB5_GSS_Initiator::KRB5_Options& options);
  ~HTTP_Negotiate_Client() override;

  const KRB5_GSS_Initiator::KRB5_Options& options() const { return options_; }
  // The krb5.conf in use; empty when KRB5_CONFIG was unset (library default).
  const std::string& krb5_config() const { return krb5_config_; }

protected:
  bool exchange(const HTTP_Request& request, const std::string* body, HTTP_Response& response) override;

private:
  std::string service_target() const;
  // Takes the environment lock and points KRB5_CONFIG at krb5_config_.
  std::unique_lock<std::recursive_mutex> pin_krb5_config() const;

  KRB5_GSS_Initiator::KRB5_Options options_;
  std::string krb5_config_;
};

#endif
