/*
 * Fills a KRB5_Library by binding each member to the symbol of the same name exported by the
 * GSS-API or krb5 shared library. krb5_library passes lazy_library a single callback that runs
 * both binders in turn, and its result decides whether the library is usable.
 */
#include "host/krb5/krb5_library.h"

#include "host/util/lazy_library.h"

namespace {

// Chained with &&, so binding stops at the first symbol that cannot be bound and the result is
// false. The name types and the mechanism are data symbols, so their members receive addresses.
bool bind_gssapi_entries(KRB5_Library& k)
{
  Library_Binder gss("libgssapi_krb5.so.2");
  return gss.bind(k.gss_acquire_cred_from, "gss_acquire_cred_from") &&
         gss.bind(k.gss_delete_sec_context, "gss_delete_sec_context") &&
         gss.bind(k.gss_display_status, "gss_display_status") && gss.bind(k.gss_import_name, "gss_import_name") &&
         gss.bind(k.gss_init_sec_context, "gss_init_sec_context") &&
         gss.bind(k.gss_release_buffer, "gss_release_buffer") && gss.bind(k.gss_release_cred, "gss_release_cred") &&
         gss.bind(k.gss_release_name, "gss_release_name") &&
         gss.bind(k.nt_hostbased_service, "GSS_C_NT_HOSTBASED_SERVICE") &&
         gss.bind(k.nt_user_name, "GSS_C_NT_USER_NAME") &&
         gss.bind(k.nt_krb5_principal_name, "GSS_KRB5_NT_PRINCIPAL_NAME") &&
         gss.bind(k.mech_krb5, "gss_mech_krb5");
}

bool bind_krb5_entries(KRB5_Library& k)
{
  // The profile functions that read and write krb5.conf are exported by libkrb5 and are bound here
  // too.
  Library_Binder krb5("libkrb5.so.3");
  return krb5.bind(k.krb5_cc_close, "krb5_cc_close") && krb5.bind(k.krb5_cc_default, "krb5_cc_default") &&
         krb5.bind(k.krb5_cc_initialize, "krb5_cc_initialize") && krb5.bind(k.krb5_cc_resolve, "krb5_cc_resolve") &&
         krb5.bind(k.krb5_cc_store_cred, "krb5_cc_store_cred") &&
         krb5.bind(k.krb5_copy_principal, "krb5_copy_principal") &&
         krb5.bind(k.krb5_free_context, "krb5_free_context") &&
         krb5.bind(k.krb5_free_cred_contents, "krb5_free_cred_contents") &&
         krb5.bind(k.krb5_free_error_message, "krb5_free_error_message") &&
         krb5.bind(k.krb5_free_keytab_entry_contents, "krb5_free_keytab_entry_contents") &&
         krb5.bind(k.krb5_free_principal, "krb5_free_principal") &&
         krb5.bind(k.krb5_get_error_message, "krb5_get_error_message") &&
         krb5.bind(k.krb5_get_init_creds_keytab, "krb5_get_init_creds_keytab") &&
         krb5.bind(k.krb5_get_init_creds_opt_alloc, "krb5_get_init_creds_opt_alloc") &&
         krb5.bind(k.krb5_get_init_creds_opt_free, "krb5_get_init_creds_opt_free") &&
         krb5.bind(k.krb5_init_context, "krb5_init_context") && krb5.bind(k.krb5_kt_close, "krb5_kt_close") &&
         krb5.bind(k.krb5_kt_end_seq_get, "krb5_kt_end_seq_get") &&
         krb5.bind(k.krb5_kt_next_entry, "krb5_kt_next_entry") && krb5.bind(k.krb5_kt_resolve, "krb5_kt_resolve") &&
         krb5.bind(k.krb5_kt_start_seq_get, "krb5_kt_start_seq_get") &&
         krb5.bind(k.krb5_parse_name, "krb5_parse_name") &&
         krb5.bind(k.profile_add_relation, "profile_add_relation") &&
         krb5.bind(k.profile_clear_relation, "profile_clear_relation") &&
         krb5.bind(k.profile_flush, "profile_flush") && krb5.bind(k.profile_get_string, "profile_get_string") &&
         krb5.bind(k.profile_init_path, "profile_init_path") && krb5.bind(k.profile_release, "profile_release") &&
         krb5.bind(k.profile_release_string, "profile_release_string");
}

}  // namespace

const KRB5_Library* krb5_library()
{
  // GSS-API is bound first. If that fails, bind_krb5_entries never runs and the load reports
  // false.
  return lazy_library<KRB5_Library>([](KRB5_Library& k) { return bind_gssapi_entries(k) && bind_krb5_entries(k); });
}
