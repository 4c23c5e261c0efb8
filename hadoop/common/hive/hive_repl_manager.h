#ifndef HADOOP_COMMON_HIVE_HIVE_REPL_MANAGER_H
#define HADOOP_COMMON_HIVE_HIVE_REPL_MANAGER_H

// Runs one Hive replication request inside the servant through the beeline
// client, by the request's "type":
//   "dump": metadata-only REPL DUMP per database (the replication policy set
//           first when asked, the location and the tables read); the output
//           is an array with one Repl_Dump_Result per requested database, in
//           order. A database left out before its dump (policy, describe,
//           listing or location failing) gets {name, success false, reason}.
//           An unreachable HiveServer2 ends the request (false) with the
//           results so far.
//   "load": REPL LOAD of a dump into a database; the output is a
//           Repl_Dump_Result with success true and the database's tables.
//   "desc": the output is {"location": the path of the database location}.
// Every call builds, opens and closes its own client; the request's "env"
// is applied to the process first, so requests with different environments
// must not run at once in one process.

#include <functional>
#include <string>
#include <vector>

#include "host/json/value.h"

namespace hive {

class Repl_Dump_Param;
class Repl_Load_Param;
class Desc_Param;

class Hive_Repl_Manager {
public:
  // Asked between databases of a dump and before a REPL LOAD (never while a
  // statement runs); true stops the work there.
  typedef std::function<bool()> Cancel_Check;
  enum class Outcome { DONE, FAILED, CANCELED };

  bool handle_repl(const json_spirit::Object& request, json_spirit::Value& output) const;

  // The work of "dump" and "load" for a caller that applied the record's
  // environment itself and may stop it. `results` is refilled; on CANCELED
  // it holds the databases dumped before the stop.
  Outcome exec_dump(const Repl_Dump_Param& param, std::vector<json_spirit::Value>& results,
                    const Cancel_Check& canceling = Cancel_Check()) const;
  Outcome exec_load(const Repl_Load_Param& param, std::vector<std::string>& tables,
                    const Cancel_Check& canceling = Cancel_Check()) const;

private:
  bool exec_desc(const Desc_Param& param, json_spirit::Value& output) const;
};

}  // namespace hive

#endif
