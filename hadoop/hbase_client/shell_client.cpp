/*
 * Runs HBase operations as child processes of the installation's bin/hbase. Shell statements reach
 * `hbase shell -n` on standard input through shell_execute, while tool classes such as
 * ExportSnapshot, WALPlayer and LoadIncrementalHFiles run as arguments through tool_execute or
 * their own line handler. Each public operation first checks its names and paths with the
 * shell_arguments rules, logging any refusal through HBASE_CHECK_ARG, and quotes names into
 * statements with ruby_quote and table_ref. Both run paths build their options with
 * prepare_process_options, which gives the child the servant's environment with this client's
 * homes, search path and configuration directory in place of the servant's.
 */
#include "hadoop/hbase_client/shell_client.h"

#include <ace/Log_Msg.h>

#include <boost/regex.hpp>

#include "hadoop/hbase_client/shell_arguments.h"
#include "hadoop/hbase_client/shell_output.h"
#include "host/process/process_options.h"
#include "host/util/env.h"
#include "lumo/check.h"

// The process environment, walked entry by entry to seed the child's.
extern char** environ;

namespace hbase {
namespace shell {

namespace {

// Check failures in the house form, naming what was refused.
#define HBASE_CHECK_ARG(ok, what, value, ...)                                                    \
  do {                                                                                           \
    if (!(ok)) {                                                                                 \
      ACE_ERROR((LM_ERROR, ACE_TEXT("Refused HBase %s '%s'.\n"), what, printable(value).c_str())); \
      return __VA_ARGS__;                                                                        \
    }                                                                                            \
  } while (0)

// An empty namespace passes and means the bare table name; the table must always match the table
// rule.
bool table_args_ok(const std::string& hbase_namespace, const std::string& table)
{
  HBASE_CHECK_ARG(is_namespace_name(hbase_namespace), "namespace", hbase_namespace, false);
  HBASE_CHECK_ARG(is_table_name(table), "table", table, false);
  return true;
}

// A table that is made, changed or dropped: never one of HBase's own.
bool target_args_ok(const std::string& hbase_namespace, const std::string& table)
{
  if (!table_args_ok(hbase_namespace, table))
    return false;
  // Checked after the general rules, so a malformed namespace is logged as "namespace" and only a
  // well-formed "hbase" is logged as "target namespace".
  HBASE_CHECK_ARG(is_target_namespace(hbase_namespace), "target namespace", hbase_namespace, false);
  return true;
}

// PATH elements without empty ones: an empty element would make the
// working directory part of the search.
std::string child_path(const std::string& current, const std::string& hadoop_home, const std::string& hbase_home)
{
  // Example: "/usr/bin::/bin:" with homes /h and /b gives "/usr/bin:/bin:/h/bin:/b/bin"; the
  // homes' bin directories come after the existing elements.
  std::string path;
  std::string::size_type start = 0;
  while (start <= current.size()) {
    std::string::size_type end = current.find(':', start);
    if (end == std::string::npos)
      end = current.size();
    if (end > start)
      path += current.substr(start, end - start) + ":";
    start = end + 1;
  }
  return path + hadoop_home + "/bin:" + hbase_home + "/bin";
}

bool is_child_home_variable(const std::string& entry)
{
  // Each name carries its '=', so only the exact variable matches: "PATHEXT=..." is kept and
  // "PATH=..." is dropped. prepare_process_options then sets each of these once.
  static const char* const names[] = {"JAVA_HOME=", "HBASE_HOME=", "HADOOP_HOME=", "PATH=", "HBASE_CONF_DIR="};
  for (const char* n : names) {
    if (entry.compare(0, std::char_traits<char>::length(n), n) == 0)
      return true;
  }
  return false;
}

}  // namespace

// The properties in conf_kv become -D arguments of every shell run, and flags go to every line
// handler.
Client::Client(std::string java_home, std::string hadoop_home, std::string hbase_home, std::string hbase_conf_dir,
               std::map<std::string, std::string> conf_kv, unsigned int flags)
  : java_home_(std::move(java_home)), hadoop_home_(std::move(hadoop_home)), hbase_home_(std::move(hbase_home)),
    hbase_conf_dir_(std::move(hbase_conf_dir)), conf_kv_(std::move(conf_kv)), flags_(flags)
{
}

bool Client::prepare_process_options(Process_Options& options, const std::vector<std::string>& args) const
{
  // Each home check below returns fail()'s false after one common log line.
  auto fail = [] {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to prepare process options.\n")));
    return false;
  };
  LUMO_CHECK_NOT_EMPTY(java_home_, fail());
  LUMO_CHECK_NOT_EMPTY(hbase_home_, fail());
  LUMO_CHECK_NOT_EMPTY(hadoop_home_, fail());

  // The servant's own environment (already reduced to what the servant
  // needs), with the homes, the search path and the configuration
  // directory of this client in place of any the servant holds.
  std::string const current_path = get_env_r("PATH");
  // Entries without '=' or with an empty name are skipped, and the five home variables are left
  // for the lines that follow.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string const entry(*e);
    std::string::size_type const eq = entry.find('=');
    if (eq != std::string::npos && eq != 0 && !is_child_home_variable(entry))
      options.setenv(entry.substr(0, eq), entry.substr(eq + 1));
  }
  options.setenv("JAVA_HOME", java_home_);
  options.setenv("HBASE_HOME", hbase_home_);
  options.setenv("HADOOP_HOME", hadoop_home_);
  // PATH is rebuilt from the servant's own value read above, not from the environ entry just
  // skipped.
  options.setenv("PATH", child_path(current_path, hadoop_home_, hbase_home_));
  // With no configuration directory the child gets no HBASE_CONF_DIR at all, since the servant's
  // own was filtered out above.
  if (!hbase_conf_dir_.empty())
    options.setenv("HBASE_CONF_DIR", hbase_conf_dir_);

  // The executable comes first and the callers' arguments follow unchanged, so shell_execute's
  // "shell -n" or a tool's class name lands right after it.
  options.add_arg(hbase_home_ + "/bin/hbase");
  for (const auto& a : args)
    options.add_arg(a);
  return true;
}

Client::Shell_Result Client::shell_execute(const boost::regex* header, const std::string& command) const
{
  Shell_Result r;
  // Every early return hands back r untouched.
  LUMO_CHECK_NOT_EMPTY(command, r);
  std::vector<std::string> args = {"shell", "-n"};
  Process_Options options;
  if (!prepare_process_options(options, args))
    return r;
  // Each property key is checked, and one bad key refuses the whole run. Values are not checked,
  // since each -Dkey=value is added as one argument. Keys that is_secret_property matches go
  // through add_secret_arg.
  for (const auto& kv : conf_kv_) {
    HBASE_CHECK_ARG(is_property_key(kv.first), "property key", kv.first, r);
    std::string const arg = "-D" + kv.first + "=" + kv.second;
    if (is_secret_property(kv.first))
      options.add_secret_arg(arg);
    else
      options.add_arg(arg);
  }
  // The statement reaches the shell on standard input, never on its command line; the newline ends
  // it.
  options.stdin_text(command + "\n");
  Line_Handler handler(flags_, header, &r.lines, true);
  // Success is handler.call returning 0; r.lines is filled by the handler.
  r.success = handler.call(6, options) == 0;
  return r;
}

bool Client::tool_execute(const std::vector<std::string>& args, bool logging_stderr) const
{
  Process_Options options;
  if (!prepare_process_options(options, args))
    return false;
  // No header pattern and no line collection: a tool run reports only success.
  Line_Handler handler(flags_, nullptr, nullptr, logging_stderr);
  return handler.call(6, options) == 0;
}

std::optional<std::vector<std::string>> Client::list_namespace()
{
  // The listing is the handler's collected lines, and an empty vector is a valid answer.
  Shell_Result r = shell_execute(&re_namespace(), "list_namespace");
  if (!r.success)
    return std::nullopt;
  return std::move(r.lines);
}

std::optional<std::vector<std::string>> Client::list_table(const std::string& hbase_namespace)
{
  HBASE_CHECK_ARG(is_namespace_name(hbase_namespace), "namespace", hbase_namespace, std::nullopt);
  // An empty namespace lists every table with "list"; otherwise "list_namespace_tables 'ns'" lists
  // that namespace only.
  Shell_Result r = shell_execute(&re_table(), hbase_namespace.empty()
                                              ? std::string("list")
                                              : "list_namespace_tables " + ruby_quote(hbase_namespace));
  if (!r.success)
    return std::nullopt;
  return std::move(r.lines);
}

bool Client::create_snapshot(const std::string& hbase_namespace, const std::string& table,
                             const std::string& snapshot) const
{
  if (!table_args_ok(hbase_namespace, table))
    return false;
  HBASE_CHECK_ARG(is_table_name(snapshot), "snapshot", snapshot, false);
  // Example: namespace "ns", table "t" and snapshot "s1" give the statement snapshot 'ns:t', 's1'.
  return shell_succeeds("snapshot " + ruby_quote(table_ref(hbase_namespace, table)) + ", " + ruby_quote(snapshot));
}

bool Client::delete_snapshot(const std::string& snapshot) const
{
  HBASE_CHECK_ARG(is_table_name(snapshot), "snapshot", snapshot, false);
  return shell_succeeds("delete_snapshot " + ruby_quote(snapshot));
}

std::optional<std::vector<Client::Snapshot_Info>> Client::list_table_snapshot(const std::string& hbase_namespace,
                                                                              const std::string& table) const
{
  // An empty table is refused here, before table_args_ok would log it as a refused table name.
  LUMO_CHECK_NOT_EMPTY(table, std::nullopt);
  if (!table_args_ok(hbase_namespace, table))
    return std::nullopt;
  Shell_Result r =
    shell_execute(&re_snapshot_header(), "list_table_snapshots " + ruby_quote(table_ref(hbase_namespace, table)));
  if (!r.success)
    return std::nullopt;
  // A successful run with no lines is treated like a failure, and so is any line that
  // parse_snapshot_line cannot split; one bad line drops the whole listing.
  LUMO_CHECK_NOT_EMPTY(r.lines, std::nullopt);
  std::vector<Snapshot_Info> infos;
  infos.reserve(r.lines.size());
  for (const auto& line : r.lines) {
    Snapshot_Info info;
    if (!parse_snapshot_line(line, info.snapshot, info.namespace_table, info.create_time)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse snapshot line '%s'.\n"), line.c_str()));
      return std::nullopt;
    }
    infos.push_back(std::move(info));
  }
  return infos;
}

bool Client::clone_arguments_ok(const std::string& snapshot_name, const std::string& hbase_namespace,
                                const std::string& table)
{
  LUMO_CHECK_NOT_EMPTY(snapshot_name, false);
  LUMO_CHECK_NOT_EMPTY(table, false);
  HBASE_CHECK_ARG(is_table_name(snapshot_name), "snapshot", snapshot_name, false);
  // The clone target goes through target_args_ok, so no snapshot is cloned into the "hbase"
  // namespace.
  return target_args_ok(hbase_namespace, table);
}

bool Client::clone_snapshot(const std::string& snapshot_name, const std::string& hbase_namespace,
                            const std::string& table) const
{
  if (!clone_arguments_ok(snapshot_name, hbase_namespace, table))
    return false;
  return shell_succeeds("clone_snapshot " + ruby_quote(snapshot_name) + ", " +
                        ruby_quote(table_ref(hbase_namespace, table)));
}

bool Client::export_snapshot(const std::string& snapshot_name, const std::string& export_path) const
{
  LUMO_CHECK_NOT_EMPTY(snapshot_name, false);
  LUMO_CHECK_NOT_EMPTY(export_path, false);
  HBASE_CHECK_ARG(is_table_name(snapshot_name), "snapshot", snapshot_name, false);
  HBASE_CHECK_ARG(is_tool_path(export_path), "export path", export_path, false);
  std::vector<std::string> const args = {
    "org.apache.hadoop.hbase.snapshot.ExportSnapshot", "-snapshot", snapshot_name, "-overwrite", "-copy-to",
    export_path};
  // Passing true logs the tool's standard error.
  return tool_execute(args, true);
}

bool Client::import_arguments_ok(const std::string& snapshot_name, const std::string& copy_from,
                                 const std::string& copy_to, const std::string& user, const std::string& group)
{
  LUMO_CHECK_NOT_EMPTY(snapshot_name, false);
  LUMO_CHECK_NOT_EMPTY(copy_from, false);
  HBASE_CHECK_ARG(is_table_name(snapshot_name), "snapshot", snapshot_name, false);
  HBASE_CHECK_ARG(is_tool_path(copy_from), "copy-from path", copy_from, false);
  // copy_to has no emptiness check of its own: is_tool_path refuses "" because its pattern needs a
  // '/'.
  HBASE_CHECK_ARG(is_tool_path(copy_to), "copy-to path", copy_to, false);
  // An empty user or group passes here and simply leaves its option out below.
  HBASE_CHECK_ARG(user.empty() || is_account_name(user), "user", user, false);
  HBASE_CHECK_ARG(group.empty() || is_account_name(group), "group", group, false);
  return true;
}

bool Client::import_snapshot(const std::string& snapshot_name, const std::string& copy_from, const std::string& copy_to,
                             const std::string& user, const std::string& group, int chmod, int mappers) const
{
  if (!import_arguments_ok(snapshot_name, copy_from, copy_to, user, group))
    return false;
  std::vector<std::string> args = {"org.apache.hadoop.hbase.snapshot.ExportSnapshot",
                                   "-snapshot",
                                   snapshot_name,
                                   "-overwrite",
                                   "-copy-from",
                                   copy_from,
                                   "-copy-to",
                                   copy_to};
  if (!user.empty())
    args.insert(args.end(), {"-chuser", user});
  if (!group.empty())
    args.insert(args.end(), {"-chgroup", group});
  // Example: user "u", chmod 755, mappers 4 and no group append -chuser u -chmod 755 -mappers 4;
  // zero or negative numbers append nothing.
  if (chmod > 0)
    args.insert(args.end(), {"-chmod", std::to_string(chmod)});
  if (mappers > 0)
    args.insert(args.end(), {"-mappers", std::to_string(mappers)});
  return tool_execute(args, true);
}

bool Client::enable_table(const std::string& hbase_namespace, const std::string& table) const
{
  // Enabling needs only table_args_ok, so tables in "hbase" may be enabled, while disable_table
  // and drop_table refuse that namespace.
  return table_args_ok(hbase_namespace, table) &&
         shell_succeeds("enable " + ruby_quote(table_ref(hbase_namespace, table)));
}

bool Client::disable_table(const std::string& hbase_namespace, const std::string& table) const
{
  return target_args_ok(hbase_namespace, table) &&
         shell_succeeds("disable " + ruby_quote(table_ref(hbase_namespace, table)));
}

bool Client::drop_table(const std::string& hbase_namespace, const std::string& table) const
{
  return target_args_ok(hbase_namespace, table) &&
         shell_succeeds("drop " + ruby_quote(table_ref(hbase_namespace, table)));
}

bool Client::create_namespace(const std::vector<std::string>& namespaces) const
{
  LUMO_CHECK_NOT_EMPTY(namespaces, false);
  std::string command;
  for (const auto& name : namespaces) {
    // An empty name is refused here even though is_namespace_name allows it. All statements go
    // into one run: ["a", "b"] gives create_namespace 'a';create_namespace 'b';.
    HBASE_CHECK_ARG(!name.empty() && is_target_namespace(name), "namespace", name, false);
    command += "create_namespace " + ruby_quote(name) + ";";
  }
  return shell_succeeds(command);
}

bool Client::replay_wal_log(const std::string& wal_path, const std::string& output_hfiles_path,
                            const std::string& hbase_namespace, const std::string& table, long long start_time,
                            long long end_time, const std::string& mapreduce_framework) const
{
  LUMO_CHECK_NOT_EMPTY(wal_path, false);
  LUMO_CHECK_NOT_EMPTY(output_hfiles_path, false);
  HBASE_CHECK_ARG(is_tool_path(wal_path), "WAL path", wal_path, false);
  HBASE_CHECK_ARG(is_tool_path(output_hfiles_path), "HFile output path", output_hfiles_path, false);
  HBASE_CHECK_ARG(is_framework_name(mapreduce_framework), "MapReduce framework", mapreduce_framework, false);
  if (!table_args_ok(hbase_namespace, table))
    return false;
  // Namespace and table enter the job name unquoted, after passing table_args_ok above. For "ns"
  // and "t" the job is replay_ns_t, and an empty namespace gives replay__t. The tool's standard
  // error is not logged.
  return tool_execute({"org.apache.hadoop.hbase.mapreduce.WALPlayer",
                       "-Dwal.input.ignore.missing.files=true",
                       "-Dmapreduce.framework.name=" + mapreduce_framework,
                       "-Dmapreduce.map.speculative=false",
                       "-Dmapreduce.reduce.speculative=false",
                       "-Dwal.bulk.output=" + output_hfiles_path,
                       "-Dmapreduce.job.name=replay_" + hbase_namespace + "_" + table,
                       "-Dwal.start.time=" + std::to_string(start_time),
                       "-Dwal.end.time=" + std::to_string(end_time),
                       wal_path,
                       table_ref(hbase_namespace, table)},
                      false);
}

bool Client::wal_roll(const std::vector<std::string>& region_server_names, bool flush) const
{
  LUMO_CHECK_NOT_EMPTY(region_server_names, false);
  std::string flushes;
  std::string rolls;
  for (const auto& name : region_server_names) {
    HBASE_CHECK_ARG(is_server_name(name), "region server name", name, false);
    flushes += "flush " + ruby_quote(name) + ";";
    rolls += "wal_roll " + ruby_quote(name) + ";";
  }
  // With flush, every server is flushed before any is rolled: servers A and B give flush 'A';flush
  // 'B';wal_roll 'A';wal_roll 'B';.
  return shell_succeeds(flush ? flushes + rolls : rolls);
}

bool Client::load_incremental_hfiles(const std::string& path, const std::string& hbase_namespace,
                                     const std::string& table) const
{
  // An empty path is refused by is_tool_path itself.
  HBASE_CHECK_ARG(is_tool_path(path), "HFile path", path, false);
  if (!target_args_ok(hbase_namespace, table))
    return false;
  Process_Options options;
  if (!prepare_process_options(options, {"org.apache.hadoop.hbase.tool.LoadIncrementalHFiles", path,
                                         table_ref(hbase_namespace, table)}))
    return false;
  Load_Incr_HFile_Line_Handler handler(flags_);
  // A handler that reports SKIP counts as success even when the run does not return 0.
  return handler.call(6, options) == 0 || handler.result() == Load_Incr_HFile_Line_Handler::SKIP;
}

std::unique_ptr<Client> make_servant_client(const Info& info, unsigned int flags)
{
  // JRE_HOME stands in when JAVA_HOME gives an empty string. With neither, the client is still
  // made, and prepare_process_options refuses every run.
  std::string java_home = get_env_r("JAVA_HOME");
  if (java_home.empty())
    java_home = get_env_r("JRE_HOME");
  // With std::nothrow, a failed allocation gives a null pointer instead of throwing.
  return std::unique_ptr<Client>(new (std::nothrow) Client(std::move(java_home), get_env_r("HADOOP_HOME"),
                                                           get_env_r("HBASE_HOME"), info.hbase_conf_path,
                                                           info.hbase_custom_props, flags));
}

}  // namespace shell
}  // namespace hbase
