#ifndef HOST_KRB5_KRB5_LIBRARY_H
#define HOST_KRB5_KRB5_LIBRARY_H

// The Kerberos libraries (GSS-API, krb5 and its profile library), loaded
// when a call first needs Kerberos rather than when a program starts: they
// and what they link (seven libraries) would otherwise be loaded by every
// start of the agent and of each servant, most of which never
// authenticate with Kerberos.

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5/krb5.h>
#include <profile.h>

struct KRB5_Library {
  // GSS-API (libgssapi_krb5)
  decltype(&::gss_acquire_cred_from) gss_acquire_cred_from;
  decltype(&::gss_delete_sec_context) gss_delete_sec_context;
  decltype(&::gss_display_status) gss_display_status;
  decltype(&::gss_import_name) gss_import_name;
  decltype(&::gss_init_sec_context) gss_init_sec_context;
  decltype(&::gss_release_buffer) gss_release_buffer;
  decltype(&::gss_release_cred) gss_release_cred;
  decltype(&::gss_release_name) gss_release_name;
  // The library's name types and mechanism (objects, so their addresses).
  decltype(&::GSS_C_NT_HOSTBASED_SERVICE) nt_hostbased_service;
  decltype(&::GSS_C_NT_USER_NAME) nt_user_name;
  decltype(&::GSS_KRB5_NT_PRINCIPAL_NAME) nt_krb5_principal_name;
  decltype(&::gss_mech_krb5) mech_krb5;

  // krb5 (libkrb5)
  decltype(&::krb5_cc_close) krb5_cc_close;
  decltype(&::krb5_cc_default) krb5_cc_default;
  decltype(&::krb5_cc_initialize) krb5_cc_initialize;
  decltype(&::krb5_cc_resolve) krb5_cc_resolve;
  decltype(&::krb5_cc_store_cred) krb5_cc_store_cred;
  decltype(&::krb5_copy_principal) krb5_copy_principal;
  decltype(&::krb5_free_context) krb5_free_context;
  decltype(&::krb5_free_cred_contents) krb5_free_cred_contents;
  decltype(&::krb5_free_error_message) krb5_free_error_message;
  decltype(&::krb5_free_keytab_entry_contents) krb5_free_keytab_entry_contents;
  decltype(&::krb5_free_principal) krb5_free_principal;
  decltype(&::krb5_get_error_message) krb5_get_error_message;
  decltype(&::krb5_get_init_creds_keytab) krb5_get_init_creds_keytab;
  decltype(&::krb5_get_init_creds_opt_alloc) krb5_get_init_creds_opt_alloc;
  decltype(&::krb5_get_init_creds_opt_free) krb5_get_init_creds_opt_free;
  decltype(&::krb5_init_context) krb5_init_context;
  decltype(&::krb5_kt_close) krb5_kt_close;
  decltype(&::krb5_kt_end_seq_get) krb5_kt_end_seq_get;
  decltype(&::krb5_kt_next_entry) krb5_kt_next_entry;
  decltype(&::krb5_kt_resolve) krb5_kt_resolve;
  decltype(&::krb5_kt_start_seq_get) krb5_kt_start_seq_get;
  decltype(&::krb5_parse_name) krb5_parse_name;

  // The profile library (in libkrb5), which reads and writes krb5.conf.
  decltype(&::profile_add_relation) profile_add_relation;
  decltype(&::profile_clear_relation) profile_clear_relation;
  decltype(&::profile_flush) profile_flush;
  decltype(&::profile_get_string) profile_get_string;
  decltype(&::profile_init_path) profile_init_path;
  decltype(&::profile_release) profile_release;
  decltype(&::profile_release_string) profile_release_string;
};

// The libraries, loaded and bound once per process; nullptr (logged once)
// when they cannot be loaded.
const KRB5_Library* krb5_library();

#endif
