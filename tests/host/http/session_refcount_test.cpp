#include <gtest/gtest.h>

#include "host/http/http_session.h"

namespace {

// Counts destructions so the tests see exactly when the last release happens.
class Counted_Session : public HTTP_Session {
public:
  explicit Counted_Session(int& deleted) : HTTP_Session(HTTP_Session_Settings()), deleted_(deleted) {}
  ~Counted_Session() override { ++deleted_; }

private:
  int& deleted_;
};

}  // namespace

TEST(HttpSessionRefcount, LastReleaseDeletes)
{
  int deleted = 0;
  auto* s = new Counted_Session(deleted);
  HTTP_Session::intrusive_add_ref(s);
  HTTP_Session::intrusive_add_ref(s);
  EXPECT_EQ(s->refcount(), 2);
  HTTP_Session::intrusive_remove_ref(s);
  EXPECT_EQ(deleted, 0);
  HTTP_Session::intrusive_remove_ref(s);
  EXPECT_EQ(deleted, 1);
}

TEST(HttpSessionRefcount, NullAndUnheldAreLeftAlone)
{
  HTTP_Session::intrusive_add_ref(nullptr);
  HTTP_Session::intrusive_remove_ref(nullptr);
  int deleted = 0;
  auto* unheld = new Counted_Session(deleted);
  HTTP_Session::intrusive_remove_ref(unheld);  // count 0: nobody holds it, so nothing to release
  EXPECT_EQ(unheld->refcount(), 0);
  EXPECT_EQ(deleted, 0);
  delete unheld;
  EXPECT_EQ(deleted, 1);
}

TEST(HttpSessionRefcount, AutoPtrSharesAndReleases)
{
  int deleted = 0;
  {
    ACE_Intrusive_Auto_Ptr<HTTP_Session> a(new Counted_Session(deleted));
    {
      ACE_Intrusive_Auto_Ptr<HTTP_Session> b = a;
      EXPECT_EQ(a->refcount(), 2);
    }
    EXPECT_EQ(a->refcount(), 1);
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1);
}

TEST(HttpSession, UrlOfRelativeAndAbsoluteUris)
{
  struct Case {
    const char* host;
    bool ssl;
    const char* uri;
    const char* query;
    const char* url;
  } cases[] = {
    {"nn1", false, "/jmx", "", "http://nn1:50070/jmx"},
    {"nn1", true, "webhdfs/v1/a", "op=LISTSTATUS", "https://nn1:50070/webhdfs/v1/a?op=LISTSTATUS"},
    {"::1", false, "/x", "", "http://[::1]:50070/x"},
    {"nn1", false, "http://hive:50111/templeton/v1/ddl/database", "user.name=h",
     "http://hive:50111/templeton/v1/ddl/database?user.name=h"},
  };
  for (const auto& c : cases) {
    HTTP_Session_Settings s;
    s.host = c.host;
    s.port = 50070;
    s.ssl = c.ssl;
    HTTP_Session session(s);
    HTTP_Request r(HTTP_METHOD_GET, c.uri);
    r.query_string_buffer() = c.query;
    EXPECT_EQ(session.url(r), c.url);
  }
}

TEST(HttpSessionFactory, NoHostNoSession)
{
  EXPECT_FALSE(HTTP_Session_Factory::create(nullptr, 80, false, nullptr, 3, nullptr, false, 120, 120, 120, 0));
  EXPECT_FALSE(HTTP_Session_Factory::create("", 80, false, nullptr, 3, nullptr, false, 120, 120, 120, 0));
  auto s = HTTP_Session_Factory::create("localhost", 80, true, nullptr, 3, nullptr, false, 120, 120, 120, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->settings().connect_retries, 3);
  EXPECT_FALSE(s->settings().keep_alive);
}
