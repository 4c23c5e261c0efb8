#ifndef HOST_SERVANT_SVC_CONF_H
#define HOST_SERVANT_SVC_CONF_H

// A servant's configuration (svc.conf): which handler serves each method.
// The file holds one record or an array of records:
//
//   [
//     {"name": "hadoop.fs", "dll": "libhadoop.so",
//      "factory": "_make_JSON_RPC_Hadoop_FS_Handler"},
//     ...
//   ]
//
// "name" is the JSON-RPC method, "dll" the library that holds the handler
// (a name without '/' is looked up beside the host library, where the
// product installs its libraries) and "factory" the exported factory that
// makes it. Every other string member is handed to the handler's init as an
// argument "key=value". The "hadoop" servant's file is
// /etc/opt/kelvora/vantrel3/$COMPONENT/servant/hadoop/svc.conf.

#include <map>
#include <string>

struct Svc_Conf_Entry {
  std::string method;
  std::string dll;      // as resolved: a path
  std::string factory;
  std::map<std::string, std::string> args;
};

// Reads the file into `entries` (by method). A record without "name",
// "dll" or "factory", or one that repeats a method, is refused with a log
// line and left out; the others are kept. False when the file cannot be
// read or parsed, or when some record was refused.
bool load_svc_conf(const std::string& path, std::map<std::string, Svc_Conf_Entry>& entries);

#endif
