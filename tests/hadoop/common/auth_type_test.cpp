/*
 * Tests the conversions between Hadoop authentication-type names and Hadoop_Auth_Type values, and
 * the table both conversions use, which ends in a terminating row.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "hadoop/common/auth_type.h"

TEST(AuthType, NameToValue)
{
  // A len of 0 makes the whole NUL-terminated name count, while a nonzero len compares just that
  // many bytes. So "simplex" with 6 matches "simple", but with 0 it does not. Matching is
  // case-sensitive, and a null name is unknown whatever the length.
  struct Case {
    const char* name;
    std::size_t len;
    Hadoop_Auth_Type expected;
  } cases[] = {
    {"simple", 0, AUTH_TYPE_SIMPLE},
    {"kerberos", 0, AUTH_TYPE_KERBEROS},
    {"kerberos", 8, AUTH_TYPE_KERBEROS},
    {"Kerberos", 0, AUTH_TYPE_UNKNOWN},
    // Only whole names match.
    {"kerberos", 4, AUTH_TYPE_UNKNOWN},
    {"kerb", 0, AUTH_TYPE_UNKNOWN},
    // Only the given number of bytes is compared.
    {"simplex", 6, AUTH_TYPE_SIMPLE},
    {"simplex", 0, AUTH_TYPE_UNKNOWN},
    {"", 0, AUTH_TYPE_UNKNOWN},
    {nullptr, 0, AUTH_TYPE_UNKNOWN},
    {nullptr, 6, AUTH_TYPE_UNKNOWN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(auth_type_name_to_value(c.name, c.len), c.expected)
      << (c.name != nullptr ? c.name : "(null)") << " " << c.len;
}

TEST(AuthType, ValueToName)
{
  EXPECT_STREQ(auth_type_value_to_name(AUTH_TYPE_SIMPLE), "simple");
  EXPECT_STREQ(auth_type_value_to_name(AUTH_TYPE_KERBEROS), "kerberos");
  EXPECT_EQ(auth_type_value_to_name(AUTH_TYPE_UNKNOWN), nullptr);
  // A value outside the table, such as 5, gives nullptr rather than a name.
  EXPECT_EQ(auth_type_value_to_name(static_cast<Hadoop_Auth_Type>(5)), nullptr);
}

TEST(AuthType, TableRowsInOrder)
{
  EXPECT_STREQ(hadoop_auth_type_table[0].key, "simple");
  EXPECT_EQ(hadoop_auth_type_table[0].len, 6u);
  EXPECT_EQ(hadoop_auth_type_table[0].value, AUTH_TYPE_SIMPLE);
  EXPECT_STREQ(hadoop_auth_type_table[1].key, "kerberos");
  EXPECT_EQ(hadoop_auth_type_table[1].len, 8u);
  EXPECT_EQ(hadoop_auth_type_table[1].value, AUTH_TYPE_KERBEROS);
  // The third row ends the table: a null key, zero length and AUTH_TYPE_UNKNOWN.
  EXPECT_EQ(hadoop_auth_type_table[2].key, nullptr);
  EXPECT_EQ(hadoop_auth_type_table[2].len, 0u);
  EXPECT_EQ(hadoop_auth_type_table[2].value, AUTH_TYPE_UNKNOWN);
}
