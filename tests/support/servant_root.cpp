/*
 * Builds a private product root for a test. Temp_Dir supplies the directory and two Scoped_Env
 * members export it and the component for the object's life. The constructor creates the etc and
 * var directories. Each bind appends a JSON record to records_ and rewrites the whole svc.conf as
 * an array. use_conf overwrites the file with a copy but keeps records_, so the next bind writes
 * all earlier bindings back.
 */
#include "tests/support/servant_root.h"

#include <fstream>
#include <stdexcept>

#include "host/json/json_text.h"
#include "host/util/mkdir_p.h"

namespace test_support {

std::string probe_library()
{
  return std::string(HADOOP_BINARY_DIR) + "/testing/servant_probe/libservant_probe.so";
}

// dir_ is declared before root_env_, so its path already exists when the environment variable is
// set from it.
Servant_Root::Servant_Root(const std::string& component)
  : component_(component), root_env_("VANTREL3_ROOT", dir_.path()), component_env_("COMPONENT", component)
{
  // The servant/hadoop subdirectory is created here so that conf_path()'s parent exists before any
  // write.
  if (mkdir_p(etc_dir() + "/servant/hadoop", 0750) != 0 || mkdir_p(var_dir(), 0750) != 0)
    throw std::runtime_error("cannot make the product directories under " + dir_.path());
}

std::string Servant_Root::etc_dir() const { return dir_.path() + "/etc/opt/kelvora/vantrel3/" + component_; }

std::string Servant_Root::var_dir() const { return dir_.path() + "/var/opt/kelvora/vantrel3/" + component_; }

std::string Servant_Root::conf_path() const { return etc_dir() + "/servant/hadoop/svc.conf"; }

void Servant_Root::use_conf(const std::string& source)
{
  std::ifstream in(source, std::ios::binary);
  std::ofstream out(conf_path(), std::ios::trunc | std::ios::binary);
  out << in.rdbuf();
  // A source that cannot be opened or read leaves `in` failed, which is reported here after the
  // copy attempt.
  if (!in || !out)
    throw std::runtime_error("cannot copy " + source + " to " + conf_path());
}

void Servant_Root::bind(const std::string& method, const std::string& dll, const std::string& factory,
                        const std::map<std::string, std::string>& args)
{
  json_spirit::Object record;
  record["name"] = method;
  record["dll"] = dll;
  record["factory"] = factory;
  for (const auto& a : args)
    record[a.first] = a.second;
  JSON_Dump dump(json_spirit::Value(std::move(record)), false);
  // For example, two binds give the file "[\n{…},\n{…}\n]\n".
  records_ += (records_.empty() ? "" : ",\n") + dump.str();
  std::ofstream out(conf_path(), std::ios::trunc);
  out << "[\n" << records_ << "\n]\n";
  if (!out)
    throw std::runtime_error("cannot write " + conf_path());
}

}  // namespace test_support
