/*
 * Checks String_Arg and lumo::Path. String_Arg views a C string, a std::string or any type with
 * c_str(). Its data() gives back the caller's own pointer, and a null pointer reads as an empty
 * string. lumo::Path joins parts with one separator at each joint, can expand $NAME and ${NAME}
 * from the environment, and puts a root taken from an environment variable in front of a first
 * part that falls under one of its known directories. Scoped_Env sets or unsets a variable for one
 * scope. Most tests unset the root variable first, so that no mapping changes their expected text.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "lumo/path.h"
#include "lumo/string_arg.h"
#include "tests/support/scoped_env.h"

using test_support::Scoped_Env;

namespace {

// Stands for the formatters and other string types with c_str().
struct Has_C_Str {
  const char* c_str() const { return "formatted"; }
};

}  // namespace

TEST(StringArg, ViewsCStringsStringsAndAnythingWithCStr)
{
  std::string s = "from string";
  // data() returns the very same pointer as s.c_str(), so constructing the view does not copy the
  // text.
  EXPECT_EQ(String_Arg(s).data(), s.c_str());
  const char* p = "from pointer";
  EXPECT_EQ(String_Arg(p).data(), p);
  EXPECT_STREQ(String_Arg(Has_C_Str()).c_str(), "formatted");

  // For a null pointer, data() stays null while c_str() yields "" and empty() is true, just as for
  // "".
  String_Arg null_arg(static_cast<const char*>(nullptr));
  EXPECT_EQ(null_arg.data(), nullptr);
  EXPECT_STREQ(null_arg.c_str(), "");
  EXPECT_TRUE(null_arg.empty());
  EXPECT_TRUE(String_Arg("").empty());
  EXPECT_FALSE(String_Arg("x").empty());
}

TEST(PathT, JoinsPartsWithOneSeparator)
{
  // With the root variable unset, no case below has its first part mapped.
  Scoped_Env no_root("VANTREL3_ROOT", nullptr);
  struct Case {
    lumo::Path path;
    const char* expected;
  } const cases[] = {
    {lumo::Path("/webhdfs/v1", "/user/a", '/', false), "/webhdfs/v1/user/a"},
    {lumo::Path("/webhdfs/v1", "user/a", '/', false), "/webhdfs/v1/user/a"},
    {lumo::Path("base/", "name", '/', false), "base/name"},
    {lumo::Path("base//", "//name", '/', false), "base/name"},
    {lumo::Path("/", "x", '/', false), "/x"},
    {lumo::Path("", "rel", '/', false), "rel"},
    {lumo::Path("a", "", "b", '/', false), "a/b"},
    {lumo::Path("a//b", "c/", '/', false), "a//b/c/"},
    {lumo::Path("host", "minor", "job", '/', false), "host/minor/job"},
    {lumo::Path("1", "2", "3", "4", '/', false), "1/2/3/4"},
    {lumo::Path("1", "2", "3", "4", "5", '/', false), "1/2/3/4/5"},
    {lumo::Path("C:", "dir", '\\', false), "C:\\dir"},
    {lumo::Path("single", '/', false), "single"},
  };
  // The cases show that separators at a joint collapse to one ("base//" + "//name" gives
  // "base/name"), that empty parts add nothing ("" + "rel" gives "rel"), and that separators
  // inside a part ("a//b") or at its end ("c/") are kept. The last two arguments are the separator
  // and the expand flag.
  for (const auto& c : cases)
    EXPECT_EQ(c.path.str(), c.expected);
}

TEST(PathT, StreamsPartsClearsAndHandsOutItsText)
{
  Scoped_Env no_root("VANTREL3_ROOT", nullptr);
  // Built with only the separator and the flag, the path starts empty.
  lumo::Path path('/', false);
  EXPECT_TRUE(path.empty());
  std::string db = "sales";
  // A literal, a std::string lvalue and a temporary string are each appended as a part, with the
  // same joining as the constructor.
  path << "/warehouse" << db << std::string("items");
  EXPECT_STREQ(path.c_str(), "/warehouse/sales/items");
  // After clear, the next part starts the text again, with no leading separator.
  path.clear();
  path << "again";
  EXPECT_EQ(path.str(), "again");

  // str() depends on the value category of the path. On an rvalue it returns std::string&&, so the
  // text can be moved out, as the next line does. An lvalue gets a mutable reference and a const
  // path a const one.
  static_assert(std::is_same<decltype(std::move(path).str()), std::string&&>::value, "");
  static_assert(std::is_same<decltype(path.str()), std::string&>::value, "");
  static_assert(std::is_same<decltype(std::as_const(path).str()), const std::string&>::value, "");
  // With only parts given, the join uses '/'.
  std::string taken = lumo::Path("a", "b").str();
  EXPECT_EQ(taken, "a/b");

  // A path is itself a part.
  lumo::Path base("/tmp", "x");
  // A Path can itself be passed as a part, and it is joined like any text.
  EXPECT_EQ(lumo::Path(base, "y").str(), "/tmp/x/y");
}

TEST(PathT, ExpandsEnvironmentVariablesOnlyWhenAsked)
{
  Scoped_Env no_root("VANTREL3_ROOT", nullptr);
  Scoped_Env component("COMPONENT", "agent");
  // Makes sure this variable is unset, so that its expansion is known to be empty.
  Scoped_Env unset("HADOOP_PATH_TEST_UNSET", nullptr);
  // Both the $NAME and ${NAME} forms expand, but only when the last argument is true.
  EXPECT_EQ(lumo::Path("/opt/$COMPONENT/x.conf", '/', true).str(), "/opt/agent/x.conf");
  EXPECT_EQ(lumo::Path("/opt", "${COMPONENT}", '/', true).str(), "/opt/agent");
  EXPECT_EQ(lumo::Path("/opt/$COMPONENT/x.conf", '/', false).str(), "/opt/$COMPONENT/x.conf");
  // An unset variable expands to nothing and leaves the separators on both sides of it, so the
  // result is "/opt//x".
  EXPECT_EQ(lumo::Path("/opt/$HADOOP_PATH_TEST_UNSET/x", '/', true).str(), "/opt//x");
}

TEST(PathT, MapsAFirstPartUnderAProductRoot)
{
  Scoped_Env component("COMPONENT", "agent");
  {
    Scoped_Env root("VANTREL3_ROOT", "/base");
    // The root "/base" is put in front of the first part, and $COMPONENT inside it is also
    // expanded.
    EXPECT_EQ(lumo::Path("/etc/opt/kelvora/vantrel3/$COMPONENT/libhdfs.conf", '/', true).str(),
              "/base/etc/opt/kelvora/vantrel3/agent/libhdfs.conf");
    EXPECT_EQ(lumo::Path("/var/cache/kelvora/vantrel3", "hadoop", "uuid-1").str(),
              "/base/var/cache/kelvora/vantrel3/hadoop/uuid-1");
    lumo::Path streamed('/', false);
    streamed << "/var/opt/kelvora/vantrel3/agent" << "hadoop";
    // The mapping applies to the first streamed part just as it does to a constructor's first
    // part.
    EXPECT_EQ(streamed.str(), "/base/var/opt/kelvora/vantrel3/agent/hadoop");
    // Only the first part decides, and only a whole root matches.
    EXPECT_EQ(lumo::Path("/data", "/etc/opt/kelvora/vantrel3").str(),
              "/data/etc/opt/kelvora/vantrel3");
    // A first part that only starts with the same characters as a root, with more letters after
    // it, is left unmapped.
    EXPECT_EQ(lumo::Path("/etc/opt/kelvora/vantrel3x", "y").str(), "/etc/opt/kelvora/vantrel3x/y");
    EXPECT_EQ(lumo::Path("/webhdfs/v1", "/user").str(), "/webhdfs/v1/user");
  }
  {
    // With the root variable unset, the same first part is left as it is.
    Scoped_Env root("VANTREL3_ROOT", nullptr);
    EXPECT_EQ(lumo::Path("/var/cache/kelvora/vantrel3", "hadoop").str(),
              "/var/cache/kelvora/vantrel3/hadoop");
  }
}
