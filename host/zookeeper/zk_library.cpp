/*
 * Binds the threaded ZooKeeper library's functions and state codes by name, through lazy_library,
 * for zk_library to hand out.
 */
#include "host/zookeeper/zk_library.h"

#include "host/util/lazy_library.h"

namespace zookeeper {

namespace {

bool bind_zk_library(ZK_Library& zk)
{
  Library_Binder lib("libzookeeper_mt.so.2");
  // Any one missing symbol fails the whole binding.
  if (!(lib.bind(zk.init2, "zookeeper_init2") && lib.bind(zk.close, "zookeeper_close") &&
        lib.bind(zk.aget_children, "zoo_aget_children") && lib.bind(zk.set_debug_level, "zoo_set_debug_level") &&
        lib.bind(zk.error_text, "zerror") && lib.bind(zk.connected_state, "ZOO_CONNECTED_STATE") &&
        lib.bind(zk.session_event, "ZOO_SESSION_EVENT")))
    return false;
  // Called only after every symbol is bound, since it goes through a bound pointer.
  zk.set_debug_level(ZOO_LOG_LEVEL_WARN);
  return true;
}

}  // namespace

const ZK_Library* zk_library() { return lazy_library<ZK_Library>(bind_zk_library); }

}  // namespace zookeeper
