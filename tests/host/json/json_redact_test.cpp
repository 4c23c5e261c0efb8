// Secrets are hidden in what goes to log lines.
#include <gtest/gtest.h>

#include "host/json/json_redact.h"
#include "host/json/json_text.h"

TEST(JSON_Redact, SecretNamesAreRecognisedInAnyCase)
{
  // Each accepted name either is a secret word in any letter case or ends with one after an
  // underscore or a dash.
  for (const char* key : {"password", "hive_password", "Passwd", "client_secret", "access_key", "ACCESS_KEY",
                          "node_access_key", "private_key", "token", "auth_token", "key", "iv", "X-Access-Key"})
    EXPECT_TRUE(is_secret_key(key)) << key;
  // A secret word is not matched when it is only part of a longer word ("keys", "monkey",
  // "keytab") or is followed by a suffix ("key_len").
  for (const char* key : {"keytab", "principal", "path", "uuid", "key_len", "keys", "monkey", "hdfs_user"})
    EXPECT_FALSE(is_secret_key(key)) << key;
}

TEST(JSON_Redact, SecretsAtAnyDepthAreMaskedAndTheRestKept)
{
  json_spirit::Value v;
  ASSERT_TRUE(loads_json(R"({"env": {"access_key": "AK", "component": "agent"},
                             "hives": [{"password": {"nested": 1}, "host": "h"}], "path": "/a"})",
                         v));
  json_spirit::Object o = v.get_obj();
  o["secure"] = json_spirit::Value(secure_string("S3CRET"));
  // A secret key's value is masked whatever its kind, so the nested object under "password"
  // disappears. Any secure_string value is hidden too, while ordinary fields are kept as they
  // were.
  std::string const text = json_for_log(json_spirit::Value(o));
  EXPECT_EQ(text.find("AK"), std::string::npos);
  EXPECT_EQ(text.find("S3CRET"), std::string::npos);
  EXPECT_EQ(text.find("nested"), std::string::npos);
  EXPECT_NE(text.find(R"("access_key":"******")"), std::string::npos);
  EXPECT_NE(text.find(R"("component":"agent")"), std::string::npos);
  EXPECT_NE(text.find(R"("host":"h")"), std::string::npos);
  EXPECT_NE(text.find(R"("path":"/a")"), std::string::npos);
}
