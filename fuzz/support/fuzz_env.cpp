/*
 * Gives each fuzzing process a private base directory, made by mkdtemp on the first init_env call,
 * exported through PRODUCT_ROOT_ENV and removed by an exit handler, and silences ACE logging
 * unless FUZZ_LOG is set. The base path sits in one function-local static that init_env fills,
 * remove_base reads at exit and scratch_dir extends with named subdirectories.
 */
#include "fuzz/support/fuzz_env.h"

#include <ace/Log_Msg.h>

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "host/util/product_root.h"

namespace fuzz {

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW* ftw)
{
  // Level 0 is the walk's root, so the directory passed in survives; with FTW_DEPTH each directory
  // comes after its contents, so remove() finds it already empty.
  if (ftw->level > 0)
    ::remove(path);
  return 0;
}

void remove_tree(const std::string& dir)
{
  ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  ::rmdir(dir.c_str());
}

std::string& base_dir()
{
  static std::string base;
  return base;
}

void remove_base()
{
  if (!base_dir().empty())
    remove_tree(base_dir());
}

// Each thread logs through its own ACE_Log_Msg; the sink and flags are set
// on the process-wide defaults so that threads a harness starts inherit them.
void discard_log()
{
  static std::ostream null_stream(nullptr);
  ACE_Log_Msg* log = ACE_LOG_MSG;
  log->msg_ostream(&null_stream, false);
  log->clr_flags(ACE_Log_Msg::STDERR | ACE_Log_Msg::SYSLOG);
  log->set_flags(ACE_Log_Msg::OSTREAM);
  ACE_Log_Msg::enable_debug_messages();
}

}  // namespace

const std::string& init_env()
{
  std::string& base = base_dir();
  if (!base.empty())
    return base;
  char tmpl[] = "/tmp/fuzz-root-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  base = tmpl;
  ::setenv(PRODUCT_ROOT_ENV, base.c_str(), 1);
  std::atexit(remove_base);
  if (std::getenv("FUZZ_LOG") == nullptr)
    discard_log();
  return base;
}

std::string scratch_dir(const char* name)
{
  std::string const dir = init_env() + "/" + name;
  if (::mkdir(dir.c_str(), 0700) != 0)
    empty_dir(dir);
  return dir;
}

void empty_dir(const std::string& dir)
{
  ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace fuzz
