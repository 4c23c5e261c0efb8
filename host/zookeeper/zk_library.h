#ifndef HOST_ZOOKEEPER_ZK_LIBRARY_H
#define HOST_ZOOKEEPER_ZK_LIBRARY_H

// The ZooKeeper C library (threaded build), loaded when a client first
// connects rather than when a program starts: only HBase calls read
// ZooKeeper, and every start of the agent and of each servant would
// otherwise load it.

#include <zookeeper/zookeeper.h>

namespace zookeeper {

struct ZK_Library {
  decltype(&::zookeeper_init2) init2;
  decltype(&::zookeeper_close) close;
  decltype(&::zoo_aget_children) aget_children;
  decltype(&::zoo_set_debug_level) set_debug_level;
  decltype(&::zerror) error_text;
  // The library's state and event codes (objects, so their addresses).
  decltype(&::ZOO_CONNECTED_STATE) connected_state;
  decltype(&::ZOO_SESSION_EVENT) session_event;
};

// The library, loaded and bound once per process, its own logging quieted
// to warnings; nullptr (logged once) when it cannot be loaded.
const ZK_Library* zk_library();

}  // namespace zookeeper

#endif
