#ifndef HADOOP_COMMON_KRB5_NAME_CHECKS_H
#define HADOOP_COMMON_KRB5_NAME_CHECKS_H

// Texts from cluster records that become parts of local paths or of
// Kerberos configuration are checked first, so that a record can neither
// point a file operation outside the module's directories nor add lines of
// its own to a krb5.conf or a JVM option.

#include <string>

// A record id used as one directory name (cluster and NameNode uuids): 1 to
// 64 letters, digits, '-' or '_', starting with a letter or digit.
bool is_plain_id(const std::string& id);

// A file name taken as one path component (keytab upload names, credential
// cache names): not empty, at most 255 bytes, not "." or "..", no '/', no
// '\\', no control characters.
bool is_plain_file_name(const std::string& name);

// A Kerberos realm name written into krb5.conf or a JVM option: 1 to 255
// letters, digits, '.', '-' or '_', not starting with '-' or '.'.
bool is_krb5_realm_name(const std::string& realm);

// One KDC or admin server: host[:port], where host is a name or IPv4
// address in the realm-name alphabet (not starting with '-' or '.') or an
// IPv6 address in brackets, and port is 1 to 65535. No blanks, no control
// characters.
bool is_krb5_host_port(const std::string& server);

// A comma-separated list of such servers; empty items (",,") are skipped,
// so an empty list passes.
bool is_krb5_host_port_list(const std::string& servers);

#endif
