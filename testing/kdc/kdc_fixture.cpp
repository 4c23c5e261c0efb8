/*
 * Runs a throwaway Kerberos KDC through kdc.sh. start() makes a temporary directory, picks a
 * loopback port, has the script write the realm's files there, then launches krb5kdc and waits for
 * it to accept TCP. add_principal, rekey and path work in the current dir_, so they need a
 * successful start() first. stop() drops the process, directory, port and any environment set by
 * use_in_this_process.
 */
#include "testing/kdc/kdc_fixture.h"

#include "testing/peer_support/loopback.h"

namespace test_peers {

namespace {

const char* const SCRIPT = KDC_FIXTURE_DIR "/kdc.sh";

}  // namespace

KDC_Fixture::KDC_Fixture(std::string realm) : realm_(std::move(realm))
{
}

KDC_Fixture::~KDC_Fixture()
{
  stop();
}

bool KDC_Fixture::script(const std::vector<std::string>& args)
{
  std::vector<std::string> argv = {"/bin/bash", SCRIPT};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  int code = run_command(argv, {}, &output, 60000);
  if (code != 0) {
    // Every caller passes a subcommand first, so args.front() names it in the error.
    error_ = "kdc.sh " + args.front() + " failed (" + std::to_string(code) + "): " + output;
    return false;
  }
  return true;
}

bool KDC_Fixture::start()
{
  stop();
  error_.clear();
  // The port is free when picked but only bound when krb5kdc starts; another
  // process may take it in between, so a failed start tries a new port.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Each attempt gets a fresh directory, so files from a failed try are not reused.
    temp_.reset(new test_support::Temp_Dir());
    dir_ = temp_->path();
    if (dir_.empty()) {
      error_ = "cannot create a temporary directory";
      return false;
    }
    krb5_conf_ = dir_ + "/krb5.conf";
    port_ = free_loopback_port(true);
    if (port_ == 0) {
      error_ = "no free loopback port";
      return false;
    }
    // A failed "create" ends start() at once; only a KDC that does not answer leads to another
    // port.
    if (!script({"create", dir_, std::to_string(port_), realm_}))
      return false;
    if (!kdc_.start({"/bin/bash", SCRIPT, "run", dir_}, {}, dir_ + "/krb5kdc.stderr")) {
      error_ = "cannot start krb5kdc";
      return false;
    }
    // running() is checked as well, so a port answered by some other process does not count if
    // krb5kdc itself exited.
    if (wait_for_tcp(port_, 10000) && kdc_.running())
      return true;
    kdc_.stop();
    error_ = "krb5kdc did not answer on port " + std::to_string(port_);
  }
  return false;
}

void KDC_Fixture::stop()
{
  kdc_.stop();
  env_.clear();
  temp_.reset();
  dir_.clear();
  port_ = 0;
}

bool KDC_Fixture::add_principal(const std::string& name, const std::string& keytab)
{
  std::vector<std::string> args = {"principal", dir_, principal(name)};
  if (!keytab.empty())
    args.push_back(keytab);
  return script(args);
}

bool KDC_Fixture::rekey(const std::string& name)
{
  return script({"rekey", dir_, principal(name)});
}

std::string KDC_Fixture::principal(const std::string& name) const
{
  // "alice" becomes "alice@" plus the realm, while a name that already contains '@' is kept as
  // given.
  return name.find('@') == std::string::npos ? name + "@" + realm_ : name;
}

std::string KDC_Fixture::path(const std::string& file) const
{
  return dir_ + "/" + file;
}

std::vector<std::string> KDC_Fixture::environment() const
{
  return {"KRB5_CONFIG=" + krb5_conf_, "KRB5RCACHETYPE=none"};
}

void KDC_Fixture::use_in_this_process()
{
  env_.clear();
  // The previous entries are dropped before these are added, so calling this twice does not stack
  // two settings of the same variable.
  env_.push_back(std::make_unique<test_support::Scoped_Env>("KRB5_CONFIG", krb5_conf_));
  env_.push_back(std::make_unique<test_support::Scoped_Env>("KRB5RCACHETYPE", "none"));
}

}  // namespace test_peers
