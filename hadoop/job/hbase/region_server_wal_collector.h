#ifndef HADOOP_JOB_HBASE_REGION_SERVER_WAL_COLLECTOR_H
#define HADOOP_JOB_HBASE_REGION_SERVER_WAL_COLLECTOR_H

// The WAL side of an HBase backup run: which region servers the cluster
// has, their newest archived write-ahead log, and the roll that archives
// each live server's current log before the tables are exported or
// replayed. The run's WAL timestamp (the oldest of the per-server newest
// archived logs) opens the next incremental run's replay window.
//
// Region servers are keyed by host and port: two servers of one host are
// two servers, and a restarted server (same host and port, a higher start
// code) replaces its earlier self. A server that left WALs in the archive
// but is no longer live still counts in the timestamp (its edits must stay
// inside the next window) and is not rolled; only the servers that own a
// directory under the live WAL directory (the archive's sibling "WALs")
// are rolled, each by the name it runs under now.
//
// Every request goes through the "hadoop" servant on the job's thread.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hadoop/common/hbase/hbase_info.h"
#include "host/json/value.h"
#include "host/servant/log_msg_callback.h"

namespace hbase {

class Region_Server_WAL_Collector {
public:
  // One region server as a WAL name shows it ("host,port,startcode" and,
  // for a log file, ".<milliseconds>").
  struct Name_Item {
    std::string region_host;
    std::uint16_t port = 0;
    std::int64_t start_code = 0;
    std::int64_t milliseconds = 0;

    // "%s,%u,%ld": the server name HBase uses.
    std::string region_server_name() const;
  };

  // `wal_log_hdfs_path`: the archive ("/hbase/oldWALs"); not owned, must
  // outlive the collector. The references must too.
  Region_Server_WAL_Collector(const json_spirit::Object& cluster_info, const json_spirit::Object& hadoop_env,
                              const Info& info, ACE_Log_Msg_Callback_var log_msg_callback,
                              const char* wal_log_hdfs_path);

  // Lists the archive and the live WAL directory ("hadoop.fs" ls) and
  // merges every usable name. False (logged) when a listing fails or is not
  // an array; names of other forms are skipped.
  bool collect();

  // Rolls the WAL of every live server ("hadoop.hbase.wal.roll", flushing
  // first with `flush`). True only when the servant answered with
  // "success": true; a roll that did not happen must not move the next
  // window past edits still in an active log.
  bool log_roll(bool flush);

  // The smallest newest-archive time over the servers, milliseconds; 0
  // (with an internal-check line) when no archived log was seen.
  std::int64_t latest_wal_log_time() const;

  // The names of the live servers, in key order: what log_roll rolls.
  void region_server_names(std::vector<std::string>& names) const;

  // Reads one listing entry's "name" (percent-decoded into
  // `decoded_filename`) as a WAL file name "host,port,startcode.<ms>"
  // (`with_time`) or a live server directory "host,port,startcode". False
  // for other names (logged only when a number is out of range or the entry
  // has no name).
  static bool parse_filename(const json_spirit::Object& entry, bool with_time, std::string& decoded_filename,
                             Name_Item& item);

private:
  typedef std::pair<std::string, std::uint16_t> Server_Key;  // host, port

  bool list(const std::string& path, json_spirit::Array& entries) const;
  static void merge(std::map<Server_Key, Name_Item>& into, const Name_Item& item);

  const json_spirit::Object& cluster_info_;
  const json_spirit::Object& hadoop_env_;
  const Info& info_;
  ACE_Log_Msg_Callback_var log_msg_callback_;
  const char* wal_log_hdfs_path_;
  // Newest archived log per server.
  std::map<Server_Key, Name_Item> mapping_;
  // Live servers, by the name they run under.
  std::map<Server_Key, Name_Item> live_;
};

}  // namespace hbase

#endif
