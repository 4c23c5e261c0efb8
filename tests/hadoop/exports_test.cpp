// libhadoop.so must export exactly the names its linker map lists, and every
// one of them must resolve at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> names_in_map(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = std::regex_replace(text.str(), std::regex(R"(/\*[\s\S]*?\*/)"), "");
  std::set<std::string> names;
  auto global = s.find("global:");
  if (global == std::string::npos)
    return names;
  auto local = s.find("local:", global);
  std::string section = s.substr(global + 7, local - global - 7);
  std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*)\s*;)");
  for (std::sregex_iterator it(section.begin(), section.end(), name), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

std::set<std::string> dynamic_symbols(const std::string& lib)
{
  std::set<std::string> names;
  std::string cmd = "nm -D --defined-only " + lib;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr)
    return names;
  char line[1024];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::istringstream fields(line);
    std::string addr, type, name;
    if (!(fields >> addr >> type >> name))
      continue;
    if (type == "A")  // version node names, not symbols
      continue;
    // Lower-case types are local bindings: some ABIs (MIPS, for its GOT)
    // keep local symbols in the dynamic table, but nothing can bind to them.
    if (std::islower(static_cast<unsigned char>(type[0])))
      continue;
    auto at = name.find('@');
    names.insert(at == std::string::npos ? name : name.substr(0, at));
  }
  pclose(p);
  return names;
}

}  // namespace

TEST(Exports, MatchTheLinkerMapExactly)
{
  const std::string lib = std::string(HADOOP_BINARY_DIR) + "/libhadoop.so";
  const auto expected = names_in_map(std::string(HADOOP_SOURCE_DIR) + "/hadoop/libhadoop.map");
  const auto actual = dynamic_symbols(lib);
  EXPECT_EQ(expected, actual);

  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  for (const auto& name : expected)
    EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name;
  dlclose(handle);
}
