#include "hadoop/hdfs_client/libhdfs_wrapper.h"

#include <ace/DLL.h>
#include <ace/Log_Msg.h>

#include <dlfcn.h>

#include "host/process/process_manager.h"
#include "lumo/is_regular_file.h"
#include "lumo/path.h"

#define LIBHDFS_DEFINE_ENTRY(name) name##_t name = nullptr;
LIBHDFS_ENTRY_POINTS(LIBHDFS_DEFINE_ENTRY)
#undef LIBHDFS_DEFINE_ENTRY

namespace {

// Every symbol bound at once. The library's own symbols take precedence over
// any of the same name already in the process (the process may hold another
// copy of what libhdfs links), and none of its symbols become global. The
// sanitizer runtimes refuse RTLD_DEEPBIND, so their builds go without it.
int libhdfs_open_mode()
{
  int mode = RTLD_NOW;
#ifndef HOST_SANITIZER_BUILD
  mode |= RTLD_DEEPBIND;
#endif
  return mode;
}

const char* const DEFAULT_CONF = "/etc/opt/kelvora/vantrel3/$COMPONENT/libhdfs.conf";

// The text of the DLL facility's last failure, never null.
const char* dll_error(const ACE_DLL& dll)
{
  const char* text = dll.error();
  return text != nullptr ? text : "";
}

void load_conf(const char* path)
{
  LIBHDFS_Loader_Conf conf;
  load_json_config(path, conf);
}

// Runs while the host loads the module, before any client exists.
__attribute__((constructor)) void libhdfs_init_at_load() { libhdfs_init(nullptr); }

}  // namespace

bool libhdfs_loaded()
{
#define LIBHDFS_IS_SET(name) &&name != nullptr
  return true LIBHDFS_ENTRY_POINTS(LIBHDFS_IS_SET);
#undef LIBHDFS_IS_SET
}

void libhdfs_init(const char* conf_path)
{
  try {
    // The SIGCHLD handling to put back after a connection has started a JVM
    // is the one the process has now, before libhdfs ever ran.
    Process_Manager::instance();
    if (conf_path != nullptr && is_regular_file(conf_path)) {
      load_conf(conf_path);
      return;
    }
    lumo::Path path(DEFAULT_CONF, '/', true);
    if (is_regular_file(path.c_str()))
      load_conf(path.c_str());
  }
  catch (...) {
    // Nothing leaves a load-time initialiser; the table tells what loaded.
  }
}

LIBHDFS_Loader_Conf::LIBHDFS_Loader_Conf() : JSON_Base_Conf("name", 4) {}

bool LIBHDFS_Loader_Conf::handle_record()
{
  ACE_DLL dll;
  if (dll.open(dll_.c_str(), libhdfs_open_mode(), false) != 0) {
    ACE_ERROR((LM_ERROR, "Unable to open dll '%s': %s\n", dll_.c_str(), dll_error(dll)));
    return false;
  }
  ACE_DEBUG((LM_DEBUG, "Loaded %s handler (dll='%s')\n", name_.c_str(), dll_.c_str()));

  // The library stays loaded for the life of the process (the handle is not
  // closed with `dll`), so the pointers stay valid.
#define LIBHDFS_RESOLVE(name)                                                     \
  name = reinterpret_cast<name##_t>(dll.symbol(#name, 0));                        \
  if (name == nullptr) {                                                          \
    ACE_ERROR((LM_ERROR, "Failed to load hdfs symbol " #name ": %s\n", dll_error(dll))); \
    return false;                                                                 \
  }
  LIBHDFS_ENTRY_POINTS(LIBHDFS_RESOLVE)
#undef LIBHDFS_RESOLVE
  return true;
}
