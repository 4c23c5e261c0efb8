#ifndef TESTS_HADOOP_COMMON_KRB5_TEST_ENV_H
#define TESTS_HADOOP_COMMON_KRB5_TEST_ENV_H

// A private product root for the Kerberos suites: VANTREL3_ROOT in a fresh
// temporary directory, COMPONENT set, and the process's Kerberos variables
// put back (and the process-wide krb5.conf object dropped) afterwards.
// Also reads relations back from a krb5.conf with the profile library.

#include <profile.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hadoop/common/kerberos_configurator.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace krb5_test {

class Root {
public:
  explicit Root(const char* component = "agent")
    : root_("VANTREL3_ROOT", temp_.path()),
      component_("COMPONENT", component),
      config_("KRB5_CONFIG", std::getenv("KRB5_CONFIG")),
      ccache_("KRB5CCNAME", std::getenv("KRB5CCNAME")),
      ktname_("KRB5_CLIENT_KTNAME", std::getenv("KRB5_CLIENT_KTNAME")),
      component_name_(component)
  {
    Global_Kerberos_Configurator::close_instance();
  }
  ~Root() { Global_Kerberos_Configurator::close_instance(); }

  // The component's working directory and files below it.
  std::string var(const std::string& rel = std::string()) const
  {
    std::string p = temp_.path() + "/var/opt/kelvora/vantrel3/" + component_name_;
    return rel.empty() ? p : p + "/" + rel;
  }
  const std::string& base() const { return temp_.path(); }

private:
  test_support::Temp_Dir temp_;
  test_support::Scoped_Env root_;
  test_support::Scoped_Env component_;
  test_support::Scoped_Env config_;
  test_support::Scoped_Env ccache_;
  test_support::Scoped_Env ktname_;
  std::string component_name_;
};

// Every value of the relation at `names` ({"realms", "R", "kdc"}), in file order.
inline std::vector<std::string> values(const std::string& file, std::vector<const char*> names)
{
  std::vector<std::string> out;
  profile_t profile = nullptr;
  if (profile_init_path(file.c_str(), &profile) != 0)
    return out;
  names.push_back(nullptr);
  char** list = nullptr;
  if (profile_get_values(profile, names.data(), &list) == 0) {
    for (char** v = list; *v != nullptr; ++v)
      out.emplace_back(*v);
    profile_free_list(list);
  }
  profile_release(profile);
  return out;
}

inline std::string read_file(const std::string& path)
{
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& text)
{
  std::ofstream(path) << text;
}

inline bool exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline unsigned mode_of(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace krb5_test

#endif
