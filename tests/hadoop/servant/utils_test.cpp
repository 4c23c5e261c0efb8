// get_hadoop_java_home: JAVA_HOME first, JRE_HOME when it is unset or empty.
#include <gtest/gtest.h>

#include "hadoop/servant/utils.h"
#include "tests/support/scoped_env.h"

TEST(Java_Home, JavaHomeThenJreHome)
{
  struct Case {
    const char* java_home;  // nullptr: unset
    const char* jre_home;
    const char* expected;
  } const cases[] = {
    {"/opt/jdk", "/opt/jre", "/opt/jdk"},
    {nullptr, "/opt/jre", "/opt/jre"},
    {"", "/opt/jre", "/opt/jre"},
    {nullptr, nullptr, ""},
  };
  // The Scoped_Env objects restore both variables at the end of each iteration, so no case sees
  // another's settings; with both unset the result is the empty string.
  for (const Case& c : cases) {
    test_support::Scoped_Env java("JAVA_HOME", c.java_home);
    test_support::Scoped_Env jre("JRE_HOME", c.jre_home);
    EXPECT_EQ(get_hadoop_java_home(), c.expected) << (c.java_home ? c.java_home : "(unset)");
  }
}
