#ifndef HOST_HTTP_TLS_OPTIONS_H
#define HOST_HTTP_TLS_OPTIONS_H

// How HTTPS peers are verified. The peer's certificate chain and host name
// are always checked; these settings only say which authorities are trusted.
// Empty fields mean the system's trust store.

#include <string>

struct HTTP_TLS_Options {
  std::string ca_file;  // PEM bundle of trusted authorities
  std::string ca_path;  // directory of hashed certificates

  // The process-wide default, from the host settings; clients made without
  // explicit options use it.
  static HTTP_TLS_Options defaults();
  static void set_defaults(const HTTP_TLS_Options& options);
};

#endif
