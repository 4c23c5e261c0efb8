#ifndef TESTING_KDC_KDC_FIXTURE_H
#define TESTING_KDC_KDC_FIXTURE_H

// A throwaway Kerberos realm for tests: krb5.conf, kdc.conf and the database
// in a private temporary directory, krb5kdc (MIT, Debian's krb5-kdc) on a
// free 127.0.0.1 port, principals and keytabs made with kadmin.local. The
// fixture drives testing/kdc/kdc.sh; the KDC stops with the fixture (or with
// the test process, should it die).
//
//   test_peers::KDC_Fixture kdc;
//   ASSERT_TRUE(kdc.start()) << kdc.error();
//   ASSERT_TRUE(kdc.add_principal("user1", kdc.path("user1.keytab"))) << kdc.error();
//   kdc.use_in_this_process();   // KRB5_CONFIG for the GSS library here

#include <memory>
#include <string>
#include <vector>

#include "testing/peer_support/peer_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace test_peers {

class KDC_Fixture {
public:
  explicit KDC_Fixture(std::string realm = "TEST.REALM");
  ~KDC_Fixture();

  KDC_Fixture(const KDC_Fixture&) = delete;
  KDC_Fixture& operator=(const KDC_Fixture&) = delete;

  // Creates the realm and starts the KDC; false with error() set.
  bool start();
  void stop();

  // Adds a principal with a random key ("user1" gets the realm appended)
  // and, when `keytab` is given, exports its key there (mode 0600). False
  // when the principal exists already or the keytab is not written.
  bool add_principal(const std::string& name, const std::string& keytab = std::string());
  // A new random key for the principal: keytabs exported before go stale.
  bool rekey(const std::string& name);

  // "name@REALM" unless the name has a realm already.
  std::string principal(const std::string& name) const;
  // A path inside the fixture's private directory.
  std::string path(const std::string& file) const;

  const std::string& realm() const { return realm_; }
  const std::string& dir() const { return dir_; }
  const std::string& krb5_conf() const { return krb5_conf_; }
  unsigned short port() const { return port_; }
  const std::string& error() const { return error_; }

  // Environment entries a child process needs to use this realm.
  std::vector<std::string> environment() const;

  // Sets KRB5_CONFIG (and KRB5RCACHETYPE=none) in this process, so the
  // Kerberos library reads this realm's krb5.conf; stop() restores them.
  void use_in_this_process();

private:
  bool script(const std::vector<std::string>& args);

  std::string realm_;
  std::unique_ptr<test_support::Temp_Dir> temp_;
  std::string dir_;
  std::string krb5_conf_;
  unsigned short port_ = 0;
  Peer_Process kdc_;
  std::string error_;
  std::vector<std::unique_ptr<test_support::Scoped_Env>> env_;
};

}  // namespace test_peers

#endif
