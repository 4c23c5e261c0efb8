/*
 * Builds the two Kerberos name forms the initiator takes from a record's principal: a host-based
 * "service@host", or a principal completed with the realm.
 */
#include "hadoop/common/krb5_principal.h"

#include "host/util/string_checker.h"
#include "lumo/string_sprintf.h"

std::string gen_hostbased_principal(const std::string& principal, const std::string& host,
                                    const std::string& service)
{
  std::size_t const slash = principal.find('/');
  // '@' is searched only after the slash, so "svc@R" without a slash yields no host part.
  std::size_t const at = slash == std::string::npos ? std::string::npos : principal.find('@', slash);
  std::string host_part;
  if (String_Checker::check(host.c_str(), String_Checker::IP_ADDRESS) && at != std::string::npos)
    host_part = principal.substr(slash + 1, at - slash - 1);
  // "HTTP/@R" yields an empty host part, so the address is used after all.
  if (host_part.empty())
    host_part = host;
  return string_sprintf("%s@%s", service.c_str(), host_part.c_str());
}

std::string complement_principal(const std::string& principal, const std::string& realm)
{
  if (principal.find('@') != std::string::npos)
    return principal;
  return principal + "@" + realm;
}
