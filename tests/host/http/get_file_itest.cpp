#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "host/http/http_get_file.h"
#include "testing/http_peer/http_peer_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/log_capture.h"

namespace {

std::string read_file(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& content)
{
  std::ofstream(path, std::ios::binary) << content;
}

unsigned mode_of(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// Names in a directory, to see that no temporary file is left behind.
std::size_t entries_in(const std::string& dir)
{
  std::size_t n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        ++n;
    ::closedir(d);
  }
  return n;
}

class GetFile : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    served_ = std::make_unique<test_support::Temp_Dir>();
    content_ = std::string("\x05\x02\x00\x00\x00\x3f keytab bytes", 19) + std::string(200000, 'k');
    write_file((*served_ / "krb5.keytab"), content_);
    peer_ = std::make_unique<test_peers::HTTP_Peer>();
    test_peers::HTTP_Peer::Options o;
    o.files_dir = served_->path();
    ASSERT_TRUE(peer_->start(o)) << peer_->error();
  }
  static void TearDownTestSuite()
  {
    peer_.reset();
    served_.reset();
  }

  void SetUp() override
  {
    session_ = HTTP_Session_Factory::create("127.0.0.1", peer_->port(), false, nullptr, 3, nullptr, false, 120, 120,
                                            120, 0);
    ASSERT_TRUE(session_);
  }

  static std::unique_ptr<test_support::Temp_Dir> served_;
  static std::unique_ptr<test_peers::HTTP_Peer> peer_;
  static std::string content_;
  test_support::Temp_Dir local_;
  HTTP_Session_var session_;
};

std::unique_ptr<test_support::Temp_Dir> GetFile::served_;
std::unique_ptr<test_peers::HTTP_Peer> GetFile::peer_;
std::string GetFile::content_;

TEST_F(GetFile, WritesPrivateFileAndCreatesDirectories)
{
  std::string const target = (local_ / "cluster/namenode/krb5.keytab");
  ASSERT_TRUE(http_session_get_file(session_, HTTP_Request(HTTP_METHOD_GET, "/files/krb5.keytab"), target));
  EXPECT_EQ(read_file(target), content_);
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of((local_ / "cluster")), 0750u);
  EXPECT_EQ(mode_of((local_ / "cluster/namenode")), 0750u);
  EXPECT_EQ(entries_in((local_ / "cluster/namenode")), 1u);

  // A second download replaces the file in place, still private.
  ::chmod(target.c_str(), 0644);
  ASSERT_TRUE(http_session_get_file(session_, HTTP_Request(HTTP_METHOD_GET, "/files/krb5.keytab"), target));
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(entries_in((local_ / "cluster/namenode")), 1u);
}

TEST_F(GetFile, FailedDownloadsLeaveTheOldFileAndNoTemporary)
{
  std::string const target = (local_ / "krb5.keytab");
  write_file(target, "old content");
  struct Case {
    const char* uri;
    const char* log;
  } cases[] = {
    {"/files/missing.keytab", "HTTP status 404"},
    {"/truncated/100000", "Failed to GET http://127.0.0.1:"},
  };
  for (const auto& c : cases) {
    test_support::Log_Capture log;
    EXPECT_FALSE(http_session_get_file(session_, HTTP_Request(HTTP_METHOD_GET, c.uri), target)) << c.uri;
    EXPECT_TRUE(log.contains(LM_ERROR, c.log)) << log.text();
    EXPECT_EQ(read_file(target), "old content");
    EXPECT_EQ(entries_in(local_.path()), 1u);
  }
  // The session is still usable after a cut-short answer.
  EXPECT_TRUE(http_session_get_file(session_, HTTP_Request(HTTP_METHOD_GET, "/files/krb5.keytab"), target));
  EXPECT_EQ(read_file(target), content_);
}

TEST_F(GetFile, NullSessionIsAnInternalCheck)
{
  test_support::Log_Capture log;
  EXPECT_FALSE(http_session_get_file(HTTP_Session_var(), HTTP_Request(HTTP_METHOD_GET, "/files/krb5.keytab"),
                                     (local_ / "x")));
  EXPECT_TRUE(log.contains(LM_EMERGENCY, "session.get() is NULL"));
}

}  // namespace
