#ifndef HADOOP_HBASE_CLIENT_SHELL_ARGUMENTS_H
#define HADOOP_HBASE_CLIENT_SHELL_ARGUMENTS_H

// What may reach `hbase shell` statements and tool command lines. Names
// come from requests, so each kind is held to HBase's own naming rules
// before any process starts, and every name that enters a shell statement
// is written as a Ruby string literal with its quotes and backslashes
// escaped. Nothing here logs.

#include <string>

namespace hbase {
namespace shell {

// Letters, digits and '_' (HBase namespaces); empty is allowed and means
// "no namespace prefix".
bool is_namespace_name(const std::string& name);
// A namespace that tables may be made in, changed or dropped: any but
// HBase's own "hbase", whose tables (meta, namespace, acl, ...) HBase alone
// manages.
bool is_target_namespace(const std::string& name);
// A table qualifier or snapshot name: letters, digits, '_', '-' and '.',
// not starting with '-' or '.', at most 255 characters.
bool is_table_name(const std::string& name);
// A region server name, host,port,startcode.
bool is_server_name(const std::string& name);
// A configuration property key: letters, digits, '.', '_' and '-'.
bool is_property_key(const std::string& key);
// Whether the value of this property is a secret that log lines must not
// show (passwords, secrets, tokens, credentials, keys).
bool is_secret_property(const std::string& key);
// A path a tool reads or writes: absolute, or scheme://authority/absolute
// for any Hadoop filesystem (hdfs, viewfs, ...), without "." or ".."
// segments, blanks or control characters.
bool is_tool_path(const std::string& path);
// A user or group the copies are given: not starting with '-', without
// blanks or control characters, at most 256 characters.
bool is_account_name(const std::string& name);
// A MapReduce framework name such as local or yarn.
bool is_framework_name(const std::string& name);

// `text` as a single-quoted Ruby literal: 'it\'s'.
std::string ruby_quote(const std::string& text);
// How HBase names a table: "ns:t", or "t" without a namespace.
std::string table_ref(const std::string& hbase_namespace, const std::string& table);
// `text` for a log line: control characters replaced by '?'.
std::string printable(const std::string& text);

}  // namespace shell
}  // namespace hbase

#endif
