#ifndef HOST_KRB5_KRB5_GSS_INITIATOR_H
#define HOST_KRB5_KRB5_GSS_INITIATOR_H

// The client side of a Kerberos GSS-API exchange (raw Kerberos 5 or SPNEGO)
// with credentials taken from an explicit store: the options' client keytab
// and credential cache, not the process's defaults. With neither set, the
// library's defaults apply (KRB5CCNAME, KRB5_CLIENT_KTNAME). Which krb5.conf
// is read is the KRB5_CONFIG of the moment the calls are made: callers hold
// krb5_env_mutex() around the calls; the destructor takes it itself.
//
// Who is who:
// - NT_HOSTBASED_SERVICE: `name` is the acceptor, "service@host"; the client
//   is the principal of the keytab (or of the cache).
// - NT_PRINCIPAL_NAME, NT_USER_NAME: `name` is the client's own principal;
//   the acceptor, when there is one, is the `target` given at construction
//   ("service@host").
// Secrets (the password, the keys) never reach a log line.

#include <gssapi/gssapi.h>

#include <string>

class KRB5_GSS_Initiator {
public:
  enum Name_Type {
    NT_HOSTBASED_SERVICE = 0,
    NT_PRINCIPAL_NAME = 1,
    NT_USER_NAME = 2
  };

  struct KRB5_Options {
    bool spnego = false;                      // SPNEGO tokens; raw Kerberos 5 otherwise
    Name_Type name_type = NT_HOSTBASED_SERVICE;
    std::string name;
    std::string client_keytab;                // local path
    std::string password;                     // for a client principal without keytab
    std::string ccache;                       // local path or TYPE:residual
  };

  explicit KRB5_GSS_Initiator(const KRB5_Options& options, std::string target = std::string());
  ~KRB5_GSS_Initiator();

  KRB5_GSS_Initiator(const KRB5_GSS_Initiator&) = delete;
  KRB5_GSS_Initiator& operator=(const KRB5_GSS_Initiator&) = delete;

  // Acquires the client credential from the store. With a client keytab the
  // library gets tickets when the cache has none (or they expire) and keeps
  // them in the cache. False, with a log line, when no credential can be had.
  bool acquire_cred();

  // Starts a security context towards the acceptor. With `renew` non-zero
  // the cache first gets fresh tickets from the client keytab (the cache file
  // is replaced atomically). Without an acceptor (a client principal and no
  // target) only the credential is prepared. Returns 0 when the context is
  // established (or there is none to build), 1 when the acceptor's answer is
  // needed (send `output_token` first), -1 on failure (logged).
  int init_sec_context(int renew);

  // Continues the context with the acceptor's token; same results. A token
  // for a context that is already established, or a bad one, gives -1.
  int init_sec_context(const std::string& input_token);

  // The token to send after a call that returned 0 or 1 (may be empty).
  const std::string& output_token() const { return output_token_; }

  bool established() const { return established_; }

  // The acceptor's host-based name in use; empty when there is none.
  const std::string& target() const { return target_; }

private:
  bool refresh_from_keytab();
  int step(gss_buffer_t input);
  void release_context();
  void release_cred();

  KRB5_Options options_;
  std::string target_;
  gss_cred_id_t cred_;
  gss_ctx_id_t ctx_;
  gss_name_t target_name_;
  std::string output_token_;
  bool established_;
};

#endif
