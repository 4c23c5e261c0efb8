// libhadoop.so must export exactly the names its linker map lists, and every
// one of them must resolve at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/job/job_creator.h"
#include "host/json/object_creator.h"
#include "host/json/yajl_handler.h"

namespace {

// Collects the names in the global: section of a linker version script. Block comments are
// stripped first, then every identifier followed by a semicolon between global: and the next
// local: is taken. With no global: the set is empty. With no local:, local minus the offset wraps
// to a huge length, and substr clips it to the end of the text.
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
  // The 7 is the length of global:, which is skipped.
  std::string section = s.substr(global + 7, local - global - 7);
  std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*)\s*;)");
  for (std::sregex_iterator it(section.begin(), section.end(), name), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

// Runs nm -D --defined-only on the library and keeps the names of defined, globally bound dynamic
// symbols with any version suffix cut off, so they compare with the bare names in the map. If
// popen fails, the set is empty.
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
    // Lines that do not split into address, type and name are skipped.
    if (!(fields >> addr >> type >> name))
      continue;
    if (type == "A")  // version node names, not symbols
      continue;
    // Lower-case types are local bindings: some ABIs (MIPS, for its GOT)
    // keep local symbols in the dynamic table, but nothing can bind to them.
    if (std::islower(static_cast<unsigned char>(type[0])))
      continue;
    auto at = name.find('@');
    // A versioned entry such as name@@VER is recorded as name.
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
  // The sets must be equal, so a listed name that is not exported fails here, and so does an
  // exported name the map does not list.
  EXPECT_EQ(expected, actual);

  // RTLD_NOW resolves every undefined reference at load time, so an unresolved dependency fails
  // here and not at first call.
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  for (const auto& name : expected)
    EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name;
  dlclose(handle);
}

// The job factories through the library's own symbols, as the engine calls
// them: each stores its deleter and makes a working creator.
TEST(Exports, TheJobFactoriesMakeCreatorsAndGiveTheirDeleters)
{
  const std::string lib = std::string(HADOOP_BINARY_DIR) + "/libhadoop.so";
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();

  for (const char* name : {"_make_Hadoop_Backup_Job_Options_Parser_Creator",
                           "_make_Hadoop_Backup_Job_Source_Parser_Creator",
                           "_make_Hadoop_Restore_Job_Options_Parser_Creator",
                           "_make_Hadoop_Restore_Job_Source_Parser_Creator"}) {
    // Each factory takes a slot for a deleter, fills it, and returns a creator; the deleter later
    // frees that creator.
    auto make = reinterpret_cast<Object_Creator_T<YAJL_Handler>* (*)(Object_Creator_Deleter*)>(dlsym(handle, name));
    ASSERT_NE(make, nullptr) << name;
    Object_Creator_Deleter gobble = nullptr;
    Object_Creator_T<YAJL_Handler>* creator = make(&gobble);
    ASSERT_NE(creator, nullptr) << name;
    ASSERT_NE(gobble, nullptr) << name;
    YAJL_Handler* parser = creator->create();
    ASSERT_NE(parser, nullptr) << name;
    // Either a successful parse of an empty object or a refusal is accepted; the expectation
    // requires only a parser that answers.
    EXPECT_TRUE(parser->parse("{}") || parser->refused()) << name;
    creator->destroy(parser);
    // Destroying null through the creator and passing null to the deleter must both be harmless
    // before the deleter frees the creator itself.
    creator->destroy(nullptr);
    gobble(nullptr);
    gobble(creator);
  }

  auto make_job_creator = reinterpret_cast<Job_Creator_Factory>(dlsym(handle, "_make_Hadoop_Job_Creator"));
  ASSERT_NE(make_job_creator, nullptr);
  // The job creator's deleter is reached only through the slot, because no such symbol is
  // exported.
  EXPECT_EQ(dlsym(handle, "_gobble_Hadoop_Job_Creator"), nullptr);
  Job_Creator_Deleter gobble = nullptr;
  Job_Creator* creator = make_job_creator(&gobble);
  ASSERT_NE(creator, nullptr);
  ASSERT_NE(gobble, nullptr);
  EXPECT_EQ(creator->init(0, nullptr), 0);
  for (int type : {JOB_DEFINITION_STANDBY, JOB_DEFINITION_STORAGE, JOB_DEFINITION_BACKUP, JOB_DEFINITION_RESTORE}) {
    Job_Definition_var def(new Job_Definition());
    def->id("exports-test-" + std::to_string(type));
    def->type(type);
    // errno is preset so that a definition type which yields no job is shown to leave errno
    // unchanged.
    errno = 1234;
    Job_var job = creator->create(def);
    // Only backup and restore definitions yield a job; standby and storage yield none.
    EXPECT_EQ(static_cast<bool>(job), type == JOB_DEFINITION_BACKUP || type == JOB_DEFINITION_RESTORE) << type;
    if (!job) {
      EXPECT_EQ(errno, 1234) << type;
    }
  }
  EXPECT_EQ(creator->fini(), 0);
  gobble(nullptr);
  gobble(creator);

  // Without a slot the creator is still made.
  Job_Creator* bare = make_job_creator(nullptr);
  ASSERT_NE(bare, nullptr);
  // A creator made without a slot is freed with plain delete.
  delete bare;
  dlclose(handle);
}
