/*
 * Runs the client side of a GSS-API exchange through the function pointers of the lazily loaded
 * Kerberos libraries. init_sec_context(int) drops any earlier context, can first refresh the cache
 * from the client keytab with plain krb5 calls, acquires the credential when none is held, imports
 * the acceptor name once and takes the first step. init_sec_context(string) feeds each acceptor
 * token to that same step. The credential, context and imported name live across calls until the
 * destructor releases them under krb5_env_mutex. Failures are logged with texts from
 * gss_display_status or krb5_get_error_message and reported as false or -1.
 */
#include "host/krb5/krb5_gss_initiator.h"

#include <ace/Log_Msg.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/krb5/krb5_env.h"
#include "host/krb5/krb5_library.h"
#include "host/util/secure_memset.h"

namespace {

// The mechanism that mech_of returns when the options ask for SPNEGO. It is a namespace-scope
// object, so the address handed to the GSS calls stays valid for the whole process.
gss_OID_desc SPNEGO_OID = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};

// The libraries, which every handle the initiator holds came from: only
// called once they are known to be loaded.
const KRB5_Library& loaded_krb5() { return *krb5_library(); }

// One answer for acquiring the credential, stepping the context and decoding minor codes, so the
// credential and the context are built for the same mechanism.
gss_OID mech_of(const KRB5_GSS_Initiator::KRB5_Options& o)
{
  // The library's gss_mech_krb5 is a data symbol, so mech_krb5 holds its address and is
  // dereferenced here. The cast drops its const for the gss_OID return type.
  return o.spnego ? &SPNEGO_OID : const_cast<gss_OID>(*loaded_krb5().mech_krb5);
}

// gss_display_status gives one message per call and sets `more` non-zero while more remain. `more`
// is the message context it reads back, so it starts at zero. Messages are joined with "; ". A
// failed display call ends the loop and keeps what was gathered so far.
void append_status(std::string& out, OM_uint32 code, int type, gss_OID mech)
{
  const KRB5_Library& k = loaded_krb5();
  OM_uint32 minor = 0;
  OM_uint32 more = 0;
  do {
    gss_buffer_desc buf = GSS_C_EMPTY_BUFFER;
    if (GSS_ERROR(k.gss_display_status(&minor, code, type, mech, &more, &buf)))
      break;
    if (!out.empty())
      out += "; ";
    // GSS buffers are counted and not terminated, so the text is appended by length.
    out.append(static_cast<const char*>(buf.value), buf.length);
    k.gss_release_buffer(&minor, &buf);
  } while (more != 0);
}

// The major code's text comes first, then the mechanism's text for a non-zero minor. With minor 0
// only the GSS message appears.
std::string gss_error_text(OM_uint32 major, OM_uint32 minor, gss_OID mech)
{
  std::string text;
  append_status(text, major, GSS_C_GSS_CODE, GSS_C_NO_OID);
  if (minor != 0)
    append_status(text, minor, GSS_C_MECH_CODE, mech);
  return text;
}

std::string krb5_error_text(krb5_context kc, krb5_error_code code)
{
  const KRB5_Library& k = loaded_krb5();
  const char* m = k.krb5_get_error_message(kc, code);
  // The library's message is copied into the string before it is freed on the next line.
  std::string text = m != nullptr ? m : "unknown error";
  k.krb5_free_error_message(kc, m);
  return text;
}

// With NT_HOSTBASED_SERVICE, `name` is the acceptor, not the client, so a fixed phrase stands in
// for the client.
const char* who(const KRB5_GSS_Initiator::KRB5_Options& o)
{
  if (o.name_type != KRB5_GSS_Initiator::NT_HOSTBASED_SERVICE && !o.name.empty())
    return o.name.c_str();
  return "the keytab's principal";
}

// The file behind a FILE credential cache name ("FILE:/p" or "/p"); empty
// for other cache types.
std::string file_ccache_path(const std::string& ccache)
{
  // "FILE:/tmp/cc" gives "/tmp/cc" and "/tmp/cc" gives itself. "KEYRING:x" or an empty name give
  // empty, so refresh_from_keytab writes those through the library without a temporary file.
  if (ccache.compare(0, 5, "FILE:") == 0)
    return ccache.substr(5);
  if (!ccache.empty() && ccache.front() == '/')
    return ccache;
  return std::string();
}

// What the owners of krb5 handles release on every way out.
struct KRB5_Handles {
  krb5_context kc = nullptr;
  krb5_keytab kt = nullptr;
  krb5_principal client = nullptr;
  krb5_get_init_creds_opt* opt = nullptr;
  krb5_ccache cc = nullptr;
  // Filled by krb5_get_init_creds_keytab. have_creds marks when its contents must be freed, and
  // the memset keeps an unfilled struct zeroed.
  krb5_creds creds;
  bool have_creds = false;

  KRB5_Handles() { std::memset(&creds, 0, sizeof creds); }
  ~KRB5_Handles()
  {
    // Every other handle is made through kc, so without a context there is nothing to release.
    if (kc == nullptr)
      return;
    const KRB5_Library& k = loaded_krb5();
    // Handles are released in the reverse order of their creation, and the context goes last
    // because each release call takes it.
    if (cc != nullptr)
      k.krb5_cc_close(kc, cc);
    if (have_creds)
      k.krb5_free_cred_contents(kc, &creds);
    if (opt != nullptr)
      k.krb5_get_init_creds_opt_free(kc, opt);
    if (client != nullptr)
      k.krb5_free_principal(kc, client);
    if (kt != nullptr)
      k.krb5_kt_close(kc, kt);
    k.krb5_free_context(kc);
  }
};

}  // namespace

KRB5_GSS_Initiator::KRB5_GSS_Initiator(const KRB5_Options& options, std::string target)
  : options_(options),
    cred_(GSS_C_NO_CREDENTIAL),
    ctx_(GSS_C_NO_CONTEXT),
    target_name_(GSS_C_NO_NAME),
    established_(false)
{
  // With NT_HOSTBASED_SERVICE the acceptor is options.name and the target argument is ignored.
  // Otherwise the argument, possibly empty, names the acceptor.
  target_ = options_.name_type == NT_HOSTBASED_SERVICE ? options_.name : std::move(target);
}

KRB5_GSS_Initiator::~KRB5_GSS_Initiator()
{
  // Releasing the handles reads the environment too, and the owner's pin on
  // it is usually gone by now.
  std::lock_guard<std::recursive_mutex> lock(krb5_env_mutex());
  release_context();
  release_cred();
  if (target_name_ != GSS_C_NO_NAME) {
    OM_uint32 minor = 0;
    loaded_krb5().gss_release_name(&minor, &target_name_);
  }
  // The object's copy of the password is wiped before its storage is freed.
  if (!options_.password.empty())
    secure_memset(&options_.password[0], 0, options_.password.size());
}

void KRB5_GSS_Initiator::release_context()
{
  if (ctx_ != GSS_C_NO_CONTEXT) {
    OM_uint32 minor = 0;
    loaded_krb5().gss_delete_sec_context(&minor, &ctx_, GSS_C_NO_BUFFER);
  }
  // Cleared even when no context was held, so established() never reports a context that has been
  // dropped.
  established_ = false;
}

void KRB5_GSS_Initiator::release_cred()
{
  if (cred_ != GSS_C_NO_CREDENTIAL) {
    OM_uint32 minor = 0;
    loaded_krb5().gss_release_cred(&minor, &cred_);
  }
}

bool KRB5_GSS_Initiator::acquire_cred()
{
  // A credential left from an earlier call is dropped first, so cred_ only ever holds the newest
  // one.
  release_cred();
  const KRB5_Library* k = krb5_library();
  if (k == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l No Kerberos credentials for %s: the Kerberos libraries are missing.\n",
                      who(options_)),
                     false);
  OM_uint32 major = 0;
  OM_uint32 minor = 0;

  gss_name_t desired = GSS_C_NO_NAME;
  // Without an explicit client name, desired stays GSS_C_NO_NAME and the client comes from the
  // store.
  if (options_.name_type != NT_HOSTBASED_SERVICE && !options_.name.empty()) {
    gss_buffer_desc buf = {options_.name.size(), const_cast<char*>(options_.name.data())};
    // NT_USER_NAME imports as a user name. NT_PRINCIPAL_NAME imports as a Kerberos principal name.
    gss_OID type = options_.name_type == NT_USER_NAME ? *k->nt_user_name : *k->nt_krb5_principal_name;
    major = k->gss_import_name(&minor, &buf, type, &desired);
    if (GSS_ERROR(major)) {
      ACE_ERROR((LM_ERROR, "%N:%l Failed to import Kerberos principal name '%s': %s.\n", options_.name.c_str(),
                 gss_error_text(major, minor, GSS_C_NO_OID).c_str()));
      return false;
    }
  }

  // The elements point into options_' strings, which outlive the call that reads them.
  std::vector<gss_key_value_element_desc> elements;
  if (!options_.client_keytab.empty())
    elements.push_back({"client_keytab", options_.client_keytab.c_str()});
  if (!options_.ccache.empty())
    elements.push_back({"ccache", options_.ccache.c_str()});
  // A password is only offered together with an explicit client name.
  if (!options_.password.empty() && desired != GSS_C_NO_NAME)
    elements.push_back({"password", options_.password.c_str()});
  gss_key_value_set_desc store = {static_cast<OM_uint32>(elements.size()), elements.data()};

  // A one-element set, so the credential is acquired for this mechanism alone.
  gss_OID_set_desc mechs = {1, mech_of(options_)};
  major = k->gss_acquire_cred_from(&minor, desired, GSS_C_INDEFINITE, &mechs, GSS_C_INITIATE, &store, &cred_,
                                nullptr, nullptr);
  // The imported client name is released whether or not acquisition succeeded.
  if (desired != GSS_C_NO_NAME) {
    OM_uint32 m = 0;
    k->gss_release_name(&m, &desired);
  }
  if (GSS_ERROR(major)) {
    // Reset so a later init_sec_context sees no credential and acquires again.
    cred_ = GSS_C_NO_CREDENTIAL;
    ACE_ERROR((LM_ERROR, "%N:%l Failed to acquire Kerberos credentials for %s: %s.\n", who(options_),
               gss_error_text(major, minor, mech_of(options_)).c_str()));
    return false;
  }
  return true;
}

// Gets fresh tickets for the client from the keytab and stores them in the options' cache, or in
// the default cache when none is set. `step` records the stage reached, for the single failure log
// line.
bool KRB5_GSS_Initiator::refresh_from_keytab()
{
  const KRB5_Library* k = krb5_library();
  if (k == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "%N:%l Failed to initialise Kerberos: the Kerberos libraries are missing.\n"), false);
  KRB5_Handles h;
  krb5_error_code code = k->krb5_init_context(&h.kc);
  if (code != 0) {
    h.kc = nullptr;
    ACE_ERROR((LM_ERROR, "%N:%l Failed to initialise Kerberos, code=%d.\n", static_cast<int>(code)));
    return false;
  }
  const char* step = "open the keytab";
  code = k->krb5_kt_resolve(h.kc, options_.client_keytab.c_str(), &h.kt);
  if (code == 0) {
    step = "find the client principal";
    // An explicit client name is parsed. Otherwise the first keytab entry's principal becomes the
    // client, and an empty keytab ends that read with a non-zero code that is logged.
    if (options_.name_type != NT_HOSTBASED_SERVICE && !options_.name.empty()) {
      code = k->krb5_parse_name(h.kc, options_.name.c_str(), &h.client);
    } else {
      krb5_kt_cursor cursor;
      krb5_keytab_entry entry;
      code = k->krb5_kt_start_seq_get(h.kc, h.kt, &cursor);
      if (code == 0) {
        code = k->krb5_kt_next_entry(h.kc, h.kt, &entry, &cursor);
        if (code == 0) {
          code = k->krb5_copy_principal(h.kc, entry.principal, &h.client);
          // The principal is copied before the entry's contents are freed, so h.client owns its
          // own copy.
          k->krb5_free_keytab_entry_contents(h.kc, &entry);
        }
        k->krb5_kt_end_seq_get(h.kc, h.kt, &cursor);
      }
    }
  }
  if (code == 0) {
    step = "get tickets";
    code = k->krb5_get_init_creds_opt_alloc(h.kc, &h.opt);
    if (code == 0)
      code = k->krb5_get_init_creds_keytab(h.kc, &h.creds, h.client, h.kt, 0, nullptr, h.opt);
    h.have_creds = code == 0;
  }
  if (code != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to %s for %s from keytab '%s': %s.\n", step, who(options_),
               options_.client_keytab.c_str(), krb5_error_text(h.kc, code).c_str()));
    return false;
  }

  // A file cache is written beside itself and renamed over, so a reader
  // never sees it empty or half written.
  std::string const path = file_ccache_path(options_.ccache);
  std::string tmp;
  if (!path.empty()) {
    // sizeof suffix counts the terminating NUL, so name is a C string. For example, path "/tmp/cc"
    // becomes "/tmp/cc.XXXXXX" and mkstemp replaces the six X's.
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
      ACE_ERROR((LM_ERROR, "%N:%l Failed to create a credential cache beside '%s', errno=%d, %m.\n", path.c_str(),
                 errno));
      return false;
    }
    ::close(fd);
    tmp.assign(name.data());
    code = k->krb5_cc_resolve(h.kc, ("FILE:" + tmp).c_str(), &h.cc);
  } else if (!options_.ccache.empty()) {
    code = k->krb5_cc_resolve(h.kc, options_.ccache.c_str(), &h.cc);
  } else {
    code = k->krb5_cc_default(h.kc, &h.cc);
  }
  if (code == 0)
    code = k->krb5_cc_initialize(h.kc, h.cc, h.client);
  if (code == 0)
    code = k->krb5_cc_store_cred(h.kc, h.cc, &h.creds);
  // The rename happens only after initialize and store both succeeded. A failed rename turns errno
  // into the reported code.
  if (code == 0 && !tmp.empty() && ::rename(tmp.c_str(), path.c_str()) != 0)
    code = errno;
  if (code != 0) {
    // Any failure removes the temporary file, so the real cache is left as it was.
    if (!tmp.empty())
      ::unlink(tmp.c_str());
    ACE_ERROR((LM_ERROR, "%N:%l Failed to store tickets for %s in the credential cache '%s': %s.\n", who(options_),
               options_.ccache.c_str(), krb5_error_text(h.kc, code).c_str()));
    return false;
  }
  return true;
}

int KRB5_GSS_Initiator::init_sec_context(int renew)
{
  // Each call starts a fresh exchange: any earlier context and its output token are dropped.
  release_context();
  output_token_.clear();
  if (renew != 0 && !options_.client_keytab.empty()) {
    if (!refresh_from_keytab())
      return -1;
    // The refreshed cache is only seen through a newly acquired credential, hence the release
    // here.
    release_cred();
  }
  if (cred_ == GSS_C_NO_CREDENTIAL && !acquire_cred())
    return -1;
  // A client principal with no target: only the credential is prepared, and 0 is returned.
  if (target_.empty())
    return 0;

  // The acceptor name is imported on the first call and kept for later exchanges.
  if (target_name_ == GSS_C_NO_NAME) {
    OM_uint32 minor = 0;
    gss_buffer_desc buf = {target_.size(), const_cast<char*>(target_.data())};
    const KRB5_Library& k = loaded_krb5();
    OM_uint32 major = k.gss_import_name(&minor, &buf, *k.nt_hostbased_service, &target_name_);
    if (GSS_ERROR(major)) {
      target_name_ = GSS_C_NO_NAME;
      ACE_ERROR((LM_ERROR, "%N:%l Failed to import Kerberos service name '%s': %s.\n", target_.c_str(),
                 gss_error_text(major, minor, GSS_C_NO_OID).c_str()));
      return -1;
    }
  }
  return step(GSS_C_NO_BUFFER);
}

int KRB5_GSS_Initiator::init_sec_context(const std::string& input_token)
{
  // A token is only accepted between a step that returned 1 and the end of the exchange.
  if (ctx_ == GSS_C_NO_CONTEXT || established_) {
    ACE_ERROR((LM_ERROR, "%N:%l Unexpected Kerberos token from '%s': no exchange is in progress.\n",
               target_.c_str()));
    return -1;
  }
  gss_buffer_desc in = {input_token.size(), const_cast<char*>(input_token.data())};
  return step(&in);
}

// On the first step ctx_ is GSS_C_NO_CONTEXT and the library creates the context. Later steps pass
// back the same handle. Mutual authentication is requested, so the acceptor's answer is needed
// before the context completes.
int KRB5_GSS_Initiator::step(gss_buffer_t input)
{
  OM_uint32 minor = 0;
  gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
  const KRB5_Library& k = loaded_krb5();
  OM_uint32 major = k.gss_init_sec_context(&minor, cred_, &ctx_, target_name_, mech_of(options_),
                                         GSS_C_MUTUAL_FLAG, GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS, input,
                                         nullptr, &out, nullptr, nullptr);
  // The output token is copied even on error, then cleared below, so output_token() is empty after
  // a failure.
  output_token_.assign(static_cast<const char*>(out.value), out.length);
  OM_uint32 m = 0;
  k.gss_release_buffer(&m, &out);
  if (GSS_ERROR(major)) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to authenticate %s to '%s': %s.\n", who(options_), target_.c_str(),
               gss_error_text(major, minor, mech_of(options_)).c_str()));
    output_token_.clear();
    release_context();
    return -1;
  }
  // GSS_S_CONTINUE_NEEDED set gives 1, meaning send the token and wait for the answer.
  // GSS_S_COMPLETE gives 0.
  established_ = (major & GSS_S_CONTINUE_NEEDED) == 0;
  return established_ ? 0 : 1;
}
