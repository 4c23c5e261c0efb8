/*
 * Tests lookup in Key2_Value_T tables. Each table is a list of rows holding a key, its length and
 * a value, closed by an END row that has a null key and carries the default value. A lookup by
 * name and length, by character range or by value scans the rows in order. It returns the first
 * matching row, or the END row when no row matches.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lumo/key_value.h"

namespace {

enum class Auth { simple = 0, kerberos = 1, unknown = 7 };

const Key2_Value_T<Auth> kAuth[] = {
  LUMO_KEY2_VALUE("simple", Auth::simple),
  LUMO_KEY2_VALUE("kerberos", Auth::kerberos),
  LUMO_KEY2_VALUE_END(Auth::unknown),
};

const Key2_Value_T<unsigned int> kKeys[] = {
  LUMO_KEY2_VALUE("name", 1u),
  LUMO_KEY2_VALUE("name_ext", 2u),
  LUMO_KEY2_VALUE("alias", 1u),
  LUMO_KEY2_VALUE_END(0u),
};

// This is the END row, which every failed lookup on kAuth returns.
const Key2_Value_T<Auth>* terminator = kAuth + 2;

}  // namespace

TEST(KeyValueTable, ByNameOnlyWholeNamesMatch)
{
  struct Case {
    const char* name;
    std::size_t n;
    const Key2_Value_T<Auth>* row;
  } cases[] = {
    {"kerberos", 8, kAuth + 1},
    {"simple", 6, kAuth},
    {"kerb", 4, terminator},      // only the beginning of a name
    {"kerberos5", 9, terminator}, // longer than a name
    {"simplex", 6, kAuth},        // the first n characters are the name
    {"Simple", 6, terminator},    // case-sensitive
    {nullptr, 6, terminator},
    {"", 0, terminator},
  };
  // A name matches only when its n characters equal a whole key. "simplex" with n of 6 matches
  // because only the first 6 characters count.
  for (const auto& c : cases)
    EXPECT_EQ(get_key_value_entry(kAuth, c.name, c.n), c.row) << (c.name ? c.name : "NULL");
  EXPECT_EQ(get_key_value_entry(kAuth, "nope", 4)->value, Auth::unknown);
  EXPECT_EQ(get_key_value_entry(kAuth, "nope", 4)->key, nullptr);
}

TEST(KeyValueTable, ByCharacterRange)
{
  const char* text = "name_ext=1";
  const char* eq = std::strchr(text, '=');
  // The range up to the '=' is "name_ext", so the longer key is found, not "name".
  EXPECT_EQ(get_key_value_entry(kKeys, text, eq)->value, 2u);
  EXPECT_EQ(get_key_value_entry(kKeys, text, text + 4)->value, 1u);
  // text + 5 covers "name_", which is no key, and the range from text to text is empty and matches
  // nothing.
  EXPECT_EQ(get_key_value_entry(kKeys, text, text + 5)->key, nullptr);
  EXPECT_EQ(get_key_value_entry(kKeys, text, text)->key, nullptr);
}

TEST(KeyValueTable, ByValueGivesTheFirstRow)
{
  // "name" and "alias" share value 1, and the value lookup returns the earlier row.
  EXPECT_STREQ(get_key_value_entry(kKeys, 1u)->key, "name");
  EXPECT_STREQ(get_key_value_entry(kKeys, 2)->key, "name_ext");
  EXPECT_EQ(get_key_value_entry(kKeys, 9u), kKeys + 3);
  EXPECT_STREQ(get_key_value_entry(kAuth, Auth::kerberos)->key, "kerberos");
  EXPECT_EQ(get_key_value_entry(kAuth, Auth::unknown), terminator);
  // The LUMO_KEY2_VALUE macro fills the length from the literal.
  EXPECT_EQ(kAuth[1].len, 8u);
}
