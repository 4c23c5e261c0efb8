/*
 * Table-driven tests for the validators that guard Kerberos paths and krb5.conf edits: plain ids,
 * file names, realm names, single host[:port] servers and comma-separated server lists. Each case
 * pairs an input with whether the check must accept it; expect_all runs one check over a list and
 * reports every input whose result differs.
 */
#include <gtest/gtest.h>

#include <string>

#include "hadoop/common/krb5_name_checks.h"

namespace {

struct Case {
  std::string text;
  bool ok;
};

// The label names the check in failure output, and each input is quoted so leading or trailing
// whitespace stays visible.
void expect_all(bool (*check)(const std::string&), const char* what, std::initializer_list<Case> cases)
{
  for (const Case& c : cases)
    EXPECT_EQ(check(c.text), c.ok) << what << " '" << c.text << "'";
}

}  // namespace

TEST(Krb5NameChecks, PlainIds)
{
  // Ids are at most 64 characters of letters, digits, '-' and '_', may not start with '-' or '_',
  // and exclude dots entirely. The last case is built with an explicit length of 3 so the string
  // really holds the NUL.
  expect_all(is_plain_id, "id",
             {{"3f2504e0-4f89-11d3-9a0c-0305e82c3301", true},
              {"cluster-uuid", true},
              {"nn_1", true},
              {std::string(64, 'a'), true},
              {std::string(65, 'a'), false},
              {"", false},
              {".", false},
              {"..", false},
              {"../c1", false},
              {"a/b", false},
              {"-rf", false},
              {"_x", false},
              {"a.b", false},
              {"a b", false},
              {"a\nb", false},
              {std::string("a\0b", 3), false}});
}

TEST(Krb5NameChecks, PlainFileNames)
{
  // File names allow spaces and a leading dot, up to 255 characters, but refuse "." and "..",
  // either slash, and control characters including DEL (0x7f).
  expect_all(is_plain_file_name, "file name",
             {{"hdfs.keytab", true},
              {"nn1 hdfs.keytab", true},
              {".hidden", true},
              {std::string(255, 'k'), true},
              {std::string(256, 'k'), false},
              {"", false},
              {".", false},
              {"..", false},
              {"../../etc/passwd", false},
              {"a/b", false},
              {"a\\b", false},
              {"a\tb", false},
              {"a\nb", false},
              {std::string("a\0b", 3), false},
              {"a\x7f", false}});
}

TEST(Krb5NameChecks, RealmNames)
{
  // Realms refuse a leading '-' or '.', spaces, and the characters "}=:@" and newline that carry
  // meaning in krb5.conf or principals; 256 characters is already too long.
  expect_all(is_krb5_realm_name, "realm",
             {{"EXAMPLE.TEST", true},
              {"TEST_REALM-2", true},
              {"", false},
              {"-R", false},
              {".R", false},
              {"R R", false},
              {"R\n[realms]", false},
              {"R}", false},
              {"R=", false},
              {"R:88", false},
              {"R@X", false},
              {std::string(256, 'R'), false}});
}

TEST(Krb5NameChecks, ServersAreHostAndOptionalPort)
{
  // The port must be 1 to 65535 with nothing after it; IPv6 needs brackets with hex digits inside,
  // so bare "::1" and "[g::1]" fail, as do any whitespace, a leading '-', braces, '=' and '/'.
  expect_all(is_krb5_host_port, "server",
             {{"kdc1.example.test", true},
              {"kdc1.example.test:88", true},
              {"127.0.0.1:65535", true},
              {"[::1]", true},
              {"[fe80::1]:749", true},
              {"", false},
              {" kdc1", false},
              {"kdc1 ", false},
              {"kdc1\n", false},
              {"-oProxyCommand=x", false},
              {"kdc1:0", false},
              {"kdc1:65536", false},
              {"kdc1:", false},
              {"kdc1:88:89", false},
              {"kdc1:8x", false},
              {"::1", false},
              {"[::1", false},
              {"[]", false},
              {"[::1]x", false},
              {"[g::1]", false},
              {"kdc{1}", false},
              {"kdc=1", false},
              {"tcp/kdc1", false}});
}

TEST(Krb5NameChecks, ServerListsSkipEmptyItems)
{
  // Empty items are skipped, so "" and "," pass, but items are not trimmed, so "k1, k2" fails on
  // the space.
  expect_all(is_krb5_host_port_list, "list",
             {{"", true},
              {",", true},
              {"k1,,k2:88", true},
              {"k1, k2", false},
              {"k1,k2\nadmin_server = evil", false},
              {"k1;k2", false}});
}
