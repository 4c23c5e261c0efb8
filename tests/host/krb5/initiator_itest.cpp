/*
 * Tests of KRB5_GSS_Initiator against a KDC that the suite starts once, with keytabs for the RPC
 * principal and for HTTP/localhost, and that this process is pointed at. Each test builds its
 * options with rpc_options and passes a cache name of its own, so no test reads tickets another
 * one left behind. They check what lands in the cache (through klist, the file mode and the
 * inode), the token exchange with a target, and that every failure comes back as -1 with a logged
 * error rather than an exception.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "host/krb5/krb5_gss_initiator.h"
#include "testing/kdc/kdc_fixture.h"
#include "testing/peer_support/peer_process.h"
#include "tests/support/log_capture.h"

namespace {

typedef KRB5_GSS_Initiator::KRB5_Options Options;

class Initiator : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    kdc_ = std::make_unique<test_peers::KDC_Fixture>();
    // A failed ASSERT here ends the setup, so the tests below run without a usable realm.
    ASSERT_TRUE(kdc_->start()) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("hdfs/nn1.example", kdc_->path("hdfs.keytab"))) << kdc_->error();
    ASSERT_TRUE(kdc_->add_principal("HTTP/localhost", kdc_->path("http.keytab"))) << kdc_->error();
    kdc_->use_in_this_process();
  }
  static void TearDownTestSuite() { kdc_.reset(); }

  // The RPC service's options: the client principal itself, its keytab, its cache.
  static Options rpc_options(const std::string& cache)
  {
    Options o;
    o.spnego = false;
    o.name_type = KRB5_GSS_Initiator::NT_PRINCIPAL_NAME;
    o.name = kdc_->principal("hdfs/nn1.example");
    o.client_keytab = kdc_->path("hdfs.keytab");
    o.ccache = kdc_->path(cache);
    return o;
  }

  // "Default principal: ..." and the service tickets of a cache, as klist shows them.
  static std::string klist(const std::string& cache)
  {
    std::string out;
    // klist gets the KDC's environment, so it reads the test realm's configuration; out holds
    // whatever run_command captured, and the callers search it for text.
    test_peers::run_command({"/usr/bin/klist", "-c", cache}, kdc_->environment(), &out);
    return out;
  }

  static std::unique_ptr<test_peers::KDC_Fixture> kdc_;
};

std::unique_ptr<test_peers::KDC_Fixture> Initiator::kdc_;

// Gives 0 when stat fails, so a missing file compares as inode 0.
ino_t inode_of(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Counts the entries of dir whose names begin with prefix; a directory that cannot be opened
// counts 0.
std::size_t entries_in(const std::string& dir, const std::string& prefix)
{
  std::size_t n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0)
        ++n;
    ::closedir(d);
  }
  return n;
}

TEST_F(Initiator, RenewFillsTheCacheAndReplacesItWhole)
{
  Options o = rpc_options("hdfs.ccache");
  KRB5_GSS_Initiator first(o);
  ASSERT_TRUE(first.acquire_cred());
  ASSERT_EQ(first.init_sec_context(1), 0);  // no acceptor: only the tickets
  EXPECT_TRUE(first.output_token().empty());
  EXPECT_NE(klist(o.ccache).find("Default principal: " + o.name), std::string::npos) << klist(o.ccache);
  struct stat st;
  ASSERT_EQ(::stat(o.ccache.c_str(), &st), 0);
  // The cache must be readable and writable by its owner alone: exactly 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  ino_t const before = inode_of(o.ccache);
  KRB5_GSS_Initiator second(o);
  ASSERT_TRUE(second.acquire_cred());
  ASSERT_EQ(second.init_sec_context(1), 0);
  EXPECT_NE(inode_of(o.ccache), before);  // a new file renamed over the old one
  // Only the cache itself begins with that name, so no temporary file was left beside it.
  EXPECT_EQ(entries_in(kdc_->dir(), "hdfs.ccache"), 1u);
}

TEST_F(Initiator, ContextTowardsATargetNeedsTheAcceptorsAnswer)
{
  Options o = rpc_options("target.ccache");
  KRB5_GSS_Initiator initiator(o, "HTTP@localhost");
  EXPECT_EQ(initiator.target(), "HTTP@localhost");
  ASSERT_EQ(initiator.init_sec_context(0), 1);  // mutual authentication asked
  EXPECT_FALSE(initiator.output_token().empty());
  // A context is not established until the acceptor's answer is processed.
  EXPECT_FALSE(initiator.established());
  // The service ticket for HTTP/localhost was added to the same cache.
  EXPECT_NE(klist(o.ccache).find("HTTP/localhost@" + kdc_->realm()), std::string::npos);

  test_support::Log_Capture log;
  // A string argument is taken as the acceptor's answer; one that is not a token makes the step
  // fail with -1 and a log line naming the client and the target.
  EXPECT_EQ(initiator.init_sec_context(std::string("not a token")), -1);
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to authenticate " + o.name + " to 'HTTP@localhost'"));
}

// The cases are: a target the realm does not know, a principal that is not in the keytab, and no
// keytab together with a cache that does not exist yet.
TEST_F(Initiator, FailuresAreReportedNotThrown)
{
  struct Case {
    const char* what;
    Options options;
    std::string target;
    const char* log;
  } cases[] = {
    {"unknown service", rpc_options("a.ccache"), "HTTP@nowhere.example", "Failed to authenticate"},
    {"keytab without the principal", [] {
       Options o = rpc_options("b.ccache");
       o.name = kdc_->principal("someone");
       return o;
     }(), "", "Failed to get tickets for someone@TEST.REALM"},
    {"no keytab, empty cache", [] {
       Options o = rpc_options("c.ccache");
       o.client_keytab.clear();
       return o;
     }(), "", "Failed to acquire Kerberos credentials for hdfs/nn1.example@TEST.REALM"},
  };
  for (const auto& c : cases) {
    KRB5_GSS_Initiator initiator(c.options, c.target);
    test_support::Log_Capture log;
    EXPECT_EQ(initiator.init_sec_context(1), -1) << c.what;
    EXPECT_TRUE(log.contains(LM_ERROR, c.log)) << c.what << ": " << log.text();
  }
  // Passing an answer before any exchange has started fails as well.
  KRB5_GSS_Initiator idle(rpc_options("d.ccache"), "HTTP@localhost");
  test_support::Log_Capture log;
  EXPECT_EQ(idle.init_sec_context(std::string("x")), -1);
  EXPECT_TRUE(log.contains(LM_ERROR, "no exchange is in progress"));
}

}  // namespace
