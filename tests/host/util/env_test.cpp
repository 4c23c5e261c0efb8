/*
 * Checks that get_env_r copies an environment value and gives an empty string for an unset or null
 * name, and that expand_env_vars replaces $NAME and ${NAME} with values, replaces unset names with
 * nothing, and keeps text that forms no name.
 */
#include <gtest/gtest.h>

#include "host/util/env.h"
#include "tests/support/scoped_env.h"

using test_support::Scoped_Env;

TEST(GetEnvR, CopiesTheValueOrGivesEmpty)
{
  Scoped_Env set("HOST_ENV_TEST_SET", "value");
  // A null value makes Scoped_Env leave the variable unset for the test's scope.
  Scoped_Env unset("HOST_ENV_TEST_UNSET", nullptr);
  EXPECT_EQ(get_env_r("HOST_ENV_TEST_SET"), "value");
  EXPECT_EQ(get_env_r(std::string("HOST_ENV_TEST_SET")), "value");
  EXPECT_EQ(get_env_r("HOST_ENV_TEST_UNSET"), "");
  EXPECT_EQ(get_env_r(static_cast<const char*>(nullptr)), "");
}

TEST(ExpandEnvVars, ReplacesNamesAndKeepsWhatIsNoName)
{
  Scoped_Env component("COMPONENT", "agent");
  Scoped_Env unset("HOST_ENV_TEST_UNSET", nullptr);
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
    {"/etc/$COMPONENT/x", "/etc/agent/x"},
    {"${COMPONENT}.conf", "agent.conf"},
    {"$COMPONENT$COMPONENT", "agentagent"},
    {"$COMPONENT_X", ""},  // the name runs to the last name character
    {"a$HOST_ENV_TEST_UNSET/b", "a/b"},
    {"cost $5 and $", "cost $5 and $"},
    {"${COMPONENT", "${COMPONENT"},
    {"${}", "${}"},
    {"plain", "plain"},
    {"", ""},
  };
  // For example, "$5" is kept because a digit does not begin a name, while the unclosed
  // "${COMPONENT" and the empty "${}" stay literal.
  for (const auto& c : cases)
    EXPECT_EQ(expand_env_vars(c.in), c.out) << c.in;
  EXPECT_EQ(expand_env_vars(nullptr), "");
}
