#include <gtest/gtest.h>

#include <string>

#include "host/http/http_file_uri_map.h"
#include "host/http/http_request.h"
#include "host/http/http_response.h"

TEST(HttpHeaders, TableKeepsTheIdsOthersRelyOn)
{
  struct Case {
    int id;
    const char* name;
  } cases[] = {
    {HTTP_HEAD_CONNECTION, "Connection"},         {HTTP_HEAD_CONTENT_LENGTH, "Content-Length"},
    {HTTP_HEAD_CONTENT_TYPE, "Content-Type"},     {HTTP_HEAD_TRANSFER_ENCODING, "Transfer-Encoding"},
    {HTTP_HEAD_X_ACCESS_KEY, "X-Access-Key"},     {HTTP_HEAD_HOST, "Host"},
    {HTTP_HEAD_AUTHORIZATION, "Authorization"},   {HTTP_HEAD_WWW_AUTHENTICATE, "WWW-Authenticate"},
  };
  EXPECT_EQ(HTTP_HEAD_CONNECTION, 8);
  EXPECT_EQ(HTTP_HEAD_CONTENT_LENGTH, 12);
  EXPECT_EQ(HTTP_HEAD_CONTENT_TYPE, 16);
  EXPECT_EQ(HTTP_HEAD_TRANSFER_ENCODING, 41);
  EXPECT_EQ(HTTP_HEAD_X_ACCESS_KEY, 49);
  for (const auto& c : cases) {
    EXPECT_STREQ(http_head_string(c.id, 0), c.name);
    EXPECT_EQ(http_head_id(c.name, std::string(c.name).size()), c.id);
  }
  EXPECT_STREQ(http_head_string(HTTP_HEAD_X_ACCESS_KEY, 1), "x-access-key");
  EXPECT_EQ(http_head_string(-1, 0), nullptr);
  EXPECT_EQ(http_head_string(HTTP_HEAD_MAX, 0), nullptr);
  EXPECT_EQ(http_head_id("content-TYPE", 12), HTTP_HEAD_CONTENT_TYPE);
  EXPECT_EQ(http_head_id("X-Unknown", 9), -1);
}

TEST(HttpHeaders, PutReplacesExtendsAndRemoves)
{
  HTTP_Headers h;
  EXPECT_TRUE(h.put(HTTP_HEAD_ACCEPT, "a"));
  EXPECT_TRUE(h.put(HTTP_HEAD_ACCEPT, "b", false));
  EXPECT_STREQ(h.get(HTTP_HEAD_ACCEPT), "a, b");
  EXPECT_STREQ(h.get("accept"), "a, b");
  EXPECT_TRUE(h.put(HTTP_HEAD_ACCEPT, "c"));
  EXPECT_STREQ(h.get(HTTP_HEAD_ACCEPT), "c");
  h.put("X-Custom", "1");
  EXPECT_STREQ(h.get("x-custom"), "1");
  EXPECT_TRUE(h.put(HTTP_HEAD_ACCEPT, nullptr));
  EXPECT_EQ(h.get(HTTP_HEAD_ACCEPT), nullptr);
  EXPECT_FALSE(h.put(HTTP_HEAD_MAX, "x"));
  EXPECT_EQ(h.fields().size(), 1u);
}

TEST(HttpResponse, ContentLengthAndType)
{
  HTTP_Response r;
  EXPECT_EQ(r.content_length(), 0u);
  r.content_length(18446744073709551615ull);
  EXPECT_STREQ(r.headers().get(HTTP_HEAD_CONTENT_LENGTH), "18446744073709551615");
  EXPECT_EQ(r.content_length(), 18446744073709551615ull);
  r.headers().put(HTTP_HEAD_CONTENT_LENGTH, "42");
  EXPECT_EQ(r.content_length(), 42u);

  EXPECT_EQ(r.content_type(), nullptr);
  r.content_type("application/json");
  EXPECT_STREQ(r.content_type(), "application/json");
}

TEST(HttpResponse, KeepAliveFollowsConnectionThenVersion)
{
  struct Case {
    const char* connection;  // NULL: no header
    int minor_version;
    bool keep_alive;
  } cases[] = {
    {nullptr, 1, true},
    {nullptr, 0, false},
    {"Keep-Alive", 0, true},
    {"close", 1, false},
    {"keep-alive, close", 1, false},
    {"Upgrade", 1, true},
    {"Upgrade", 0, false},
    {" keep-alive ", 0, true},
  };
  for (const auto& c : cases) {
    HTTP_Response r;
    EXPECT_EQ(r.minor_version(), 1);
    r.minor_version(c.minor_version);
    if (c.connection != nullptr)
      r.headers().put(HTTP_HEAD_CONNECTION, c.connection);
    EXPECT_EQ(r.keep_alive(), c.keep_alive) << (c.connection ? c.connection : "(none)") << " 1." << c.minor_version;
  }
  HTTP_Response r;
  r.keep_alive(false);
  EXPECT_STREQ(r.headers().get(HTTP_HEAD_CONNECTION), "close");
  r.keep_alive(true);
  EXPECT_STREQ(r.headers().get(HTTP_HEAD_CONNECTION), "Keep-Alive");
}

TEST(HttpResponse, ChunkedTransferEncoding)
{
  HTTP_Response r;
  EXPECT_FALSE(r.chunked_transfer_encoding());
  r.chunked_transfer_encoding(true);
  EXPECT_STREQ(r.headers().get(HTTP_HEAD_TRANSFER_ENCODING), "chunked");
  EXPECT_TRUE(r.chunked_transfer_encoding());
  r.headers().put(HTTP_HEAD_TRANSFER_ENCODING, "gzip, chunked");
  EXPECT_FALSE(r.chunked_transfer_encoding());
  r.chunked_transfer_encoding(false);
  EXPECT_EQ(r.headers().get(HTTP_HEAD_TRANSFER_ENCODING), nullptr);
}

TEST(HttpRequest, TargetJoinsUriAndQuery)
{
  HTTP_Request r(HTTP_METHOD_GET, "/webhdfs/v1/data");
  EXPECT_EQ(r.method(), 3);
  EXPECT_TRUE(r.keep_alive());
  EXPECT_EQ(r.target(), "/webhdfs/v1/data");
  r.query_string_buffer() = "user.name=hdfs&op=LISTSTATUS";
  EXPECT_EQ(r.target(), "/webhdfs/v1/data?user.name=hdfs&op=LISTSTATUS");
  r.uri("/jmx?qry=Hadoop:service=NameNode,name=FSNamesystem");
  EXPECT_EQ(r.target(), "/jmx?qry=Hadoop:service=NameNode,name=FSNamesystem&user.name=hdfs&op=LISTSTATUS");
  EXPECT_EQ(HTTP_METHOD_PUT, 10);
  EXPECT_EQ(HTTP_METHOD_DELETE, 2);
  EXPECT_STREQ(http_method_string(HTTP_METHOD_DELETE), "DELETE");
  EXPECT_EQ(http_method_string(HTTP_METHOD_UNKNOWN), nullptr);
}

TEST(HttpFileUriMap, FindsExactKeysOnly)
{
  HTTP_URI_Map_T<HTTP_File_URI_Entry> map;
  EXPECT_EQ(map.find("/v5/hadoop/upload_file"), nullptr);
  EXPECT_TRUE(map.bind("/v5/hadoop/upload_file", std::make_unique<HTTP_File_URI_Entry>("/srv/uploads")));
  EXPECT_FALSE(map.bind("/v5/hadoop/upload_file", std::make_unique<HTTP_File_URI_Entry>("/elsewhere")));
  const HTTP_File_URI_Entry* e = map.find("/v5/hadoop/upload_file");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->dir_, "/srv/uploads");
  EXPECT_EQ(map.find("/v5/hadoop/upload_file/"), nullptr);
  EXPECT_EQ(map.find("/v5/hadoop"), nullptr);
  EXPECT_EQ(HTTP_File_URI_Map::instance(), HTTP_File_URI_Map::instance());
}
