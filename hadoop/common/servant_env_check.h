#ifndef HADOOP_COMMON_SERVANT_ENV_CHECK_H
#define HADOOP_COMMON_SERVANT_ENV_CHECK_H

// The checks a servant environment passes before it is applied (see
// hadoop_servant_env.h), usable on their own by other request readers.

#include <string>

namespace hadoop {

class Servant_ENV;

// [A-Za-z0-9._-]+ not starting with '.': one path segment that climbs
// nowhere.
bool is_plain_name(const std::string& name);

// host[:port] as krb5.conf takes it (is_krb5_host_port of
// krb5_name_checks.h): a host name or address of letters, digits, '.', '_'
// and '-' not starting with '-' or '.', or an IPv6 address in brackets; the
// port 1 to 65535. No blanks or control characters anywhere.
bool is_host_port(const std::string& text);

// One or more host[:port] separated by single commas.
bool is_host_port_list(const std::string& text);

// Normalises `path` lexically and tells whether it lies strictly below the
// component's etc or var directory (/etc/opt/kelvora/vantrel3/<component>,
// /var/opt/kelvora/vantrel3/<component>, product roots mapped). A path that
// is relative, climbs above the root, or holds ':', a blank or a control
// character is refused. On success `path` holds the normalised form.
bool is_component_path(std::string& path, const std::string& component);

// A refused text as it can stand in one log line: control characters
// become '?'.
std::string shown_in_log(const std::string& text);

// Checks every given (non-empty) field of `env`; the component a path is
// checked against is the record's, or this process's COMPONENT ("agent"
// when unset) when the record gives none. False with `why` naming the field.
bool check_servant_env(Servant_ENV& env, std::string& why);

}  // namespace hadoop

#endif
