/*
 * Validates a servant environment before use: the component name, the configuration paths and the
 * realm and KDC texts. check_servant_env first settles the component (from the record, then the
 * COMPONENT variable, then "agent"), because the path checks test against that component's
 * directories. Accepted paths are rewritten in place to their normalised form. Refused texts go
 * into `why` through shown_in_log.
 */
#include "hadoop/common/servant_env_check.h"

#include <cctype>

#include "hadoop/common/hadoop_servant_env.h"
#include "hadoop/common/krb5_name_checks.h"
#include "host/util/env.h"
#include "lumo/path.h"
#include "lumo/path_normalize.h"

namespace hadoop {

namespace {

// A path is accepted below either root joined with the component.
const char* const COMPONENT_ROOTS[] = {"/etc/opt/kelvora/vantrel3", "/var/opt/kelvora/vantrel3"};

bool is_name_char(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-';
}

bool has_unsafe_char(const std::string& path)
{
  for (char c : path)
    if (c == ':' || std::isspace(static_cast<unsigned char>(c)) != 0 || std::iscntrl(static_cast<unsigned char>(c)) != 0)
      return true;
  return false;
}

bool below(const std::string& path, const std::string& dir)
{
  // "Strictly below" needs at least one character after the separator. "<dir>/" (size dir + 1) is
  // refused, and "<dir>x" fails the '/' test.
  return path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

}  // namespace

std::string shown_in_log(const std::string& text)
{
  std::string out(text);
  for (char& c : out)
    if (std::iscntrl(static_cast<unsigned char>(c)) != 0)
      c = '?';
  return out;
}

bool is_plain_name(const std::string& name)
{
  // A leading '.' refuses ".", ".." and any name starting with a dot.
  if (name.empty() || name.front() == '.')
    return false;
  for (char c : name)
    if (!is_name_char(c))
      return false;
  return true;
}

bool is_host_port(const std::string& text) { return is_krb5_host_port(text); }

bool is_host_port_list(const std::string& text)
{
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type const comma = text.find(',', start);
    // An empty item fails because an empty host fails is_host_port. "a,,b", "a," and "" are all
    // refused.
    if (!is_host_port(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)))
      return false;
    if (comma == std::string::npos)
      return true;
    start = comma + 1;
  }
}

bool is_component_path(std::string& path, const std::string& component)
{
  if (path.empty() || path.front() != '/' || has_unsafe_char(path) || !is_plain_name(component))
    return false;
  std::string normal(path);
  // Normalisation works on a copy, so a refused path is left unchanged.
  if (path_normalize(normal, '/') < 0)
    return false;
  for (const char* root : COMPONENT_ROOTS) {
    // The root directory is normalised too, so both sides of below() are in the same form.
    std::string dir = lumo::Path(root, component).str();
    if (path_normalize(dir, '/') < 0)
      continue;
    if (below(normal, dir)) {
      // `path` is replaced only when it is accepted.
      path = std::move(normal);
      return true;
    }
  }
  return false;
}

bool check_servant_env(Servant_ENV& env, std::string& why)
{
  // Only a component given in the record is checked here. A bad COMPONENT value is caught later by
  // is_component_path, which then refuses every non-empty path.
  if (!env.component.empty() && !is_plain_name(env.component)) {
    why = "component '" + shown_in_log(env.component) + "' is not a plain name";
    return false;
  }
  std::string component = env.component;
  if (component.empty())
    component = get_env_r("COMPONENT");
  if (component.empty())
    component = "agent";
  // Each field's name is paired with a pointer to it, so the message names the field and an
  // accepted path is normalised in the record itself.
  struct {
    const char* name;
    std::string* value;
  } const paths[] = {{"krb5_conf", &env.krb5_conf},
                     {"instance_krb5_conf", &env.instance_krb5_conf},
                     {"core_conf_path", &env.core_conf_path}};
  for (const auto& p : paths) {
    if (!p.value->empty() && !is_component_path(*p.value, component)) {
      why = std::string(p.name) + " '" + shown_in_log(*p.value) +
            "' is not a path below the etc or var directory of '" + component + "'";
      return false;
    }
  }
  // The realm is checked by the host[:port] rules, not by a realm-name check.
  if (!env.krb5_realm.empty() && !is_host_port(env.krb5_realm)) {
    why = "krb5_realm '" + shown_in_log(env.krb5_realm) + "' is not a host[:port] text";
    return false;
  }
  if (!env.krb5_kdc.empty() && !is_host_port_list(env.krb5_kdc)) {
    why = "krb5_kdc '" + shown_in_log(env.krb5_kdc) + "' is not a list of host[:port]";
    return false;
  }
  return true;
}

}  // namespace hadoop
