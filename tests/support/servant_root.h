#ifndef TESTS_SUPPORT_SERVANT_ROOT_H
#define TESTS_SUPPORT_SERVANT_ROOT_H

// A private product root for tests of the servant road: a temp directory
// set as VANTREL3_ROOT (and COMPONENT set) for the object's life, with the
// "hadoop" servant's svc.conf in it, written from the bindings given.
//
//   test_support::Servant_Root root;
//   root.bind("hadoop.fs", "libhadoop.so", "_make_JSON_RPC_Hadoop_FS_Handler");
//   root.bind("test.env", test_support::probe_library(), "_make_Env_Probe_Handler",
//             {{"inner_dll", "libhadoop.so"}, {"inner_factory", "_make_JSON_RPC_Hadoop_FS_Handler"}});

#include <map>
#include <memory>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// The test-only handlers of testing/servant_probe.
std::string probe_library();

class Servant_Root {
public:
  explicit Servant_Root(const std::string& component = "agent");

  // Replaces svc.conf with a copy of `source` (the shipped one, for a test
  // of what the product configures); a later `bind` writes its own again.
  void use_conf(const std::string& source);

  // Adds a record and rewrites svc.conf.
  void bind(const std::string& method, const std::string& dll, const std::string& factory,
            const std::map<std::string, std::string>& args = {});

  const std::string& root() const { return dir_.path(); }
  const std::string& component() const { return component_; }
  // <root>/etc/opt/kelvora/vantrel3/<component> and the var one.
  std::string etc_dir() const;
  std::string var_dir() const;
  std::string conf_path() const;

private:
  Temp_Dir dir_;
  std::string component_;
  Scoped_Env root_env_;
  Scoped_Env component_env_;
  std::string records_;
};

}  // namespace test_support

#endif
