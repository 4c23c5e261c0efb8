// The HiveQL of every operation of the beeline client and how its xmlattr
// answer is read. Statements come only from HiveQL_Builder.

#include <ace/Log_Msg.h>

#include <boost/regex.hpp>

#include <cerrno>

#include "hadoop/hive_client/beeline/beeline_client.h"
#include "hadoop/hive_client/beeline/xml_result_handler.h"
#include "hadoop/hive_client/hiveql.h"
#include "host/util/ace_ofstream.h"
#include "host/util/private_temp_dir.h"
#include "lumo/check.h"
#include "lumo/parse_xml.h"

namespace hive {
namespace beeline {

namespace {

// Matches a repl.source.for property with a non-empty quoted value anywhere in the text; a
// property set to '' does not match, so has_repl_source reads it as no policy.
const boost::regex RE_REPL_SOURCE("'repl\\.source\\.for'='[^']+'", boost::regex::perl);
// Given to parse_xml_string with every answer as its stream name.
const char STREAM_NAME[] = "stm";
// Prefix of the private directory that holds msck_repair's statement file.
const char SQL_DIR_PREFIX[] = "/tmp/tmp_sql-";

// How beeline writes a value into an xmlattr attribute.
std::string xmlattr_encode(const std::string& value)
{
  // Only '"' and '<' are rewritten; every other byte, '&' and '>' included, is copied as is.
  // Example: a"b<c becomes a&quot;b&lt;c.
  std::string out;
  for (char c : value) {
    if (c == '"')
      out += "&quot;";
    else if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

// The attribute a SHOW DATABASES row holds for `name`.
std::string database_name_attr(const std::string& name) { return "database_name=\"" + name + "\""; }

// The handler is forwarded so that the temporaries built at each call site can be passed; the
// result is whatever parse_xml_string reports.
template <typename H>
bool parse_answer(const std::string& xml, H&& handler)
{
  return parse_xml_string(xml.c_str(), xml.size(), std::forward<H>(handler), STREAM_NAME);
}

// Searches the raw answer text rather than parsed attributes, so the property is found wherever
// SHOW CREATE DATABASE prints it.
bool has_repl_source(const std::string& xml) { return boost::regex_search(xml, RE_REPL_SOURCE); }

// Statements whose success shows only in beeline's exit status and error
// lines.
bool clean_run(const Beeline_Client::Outcome& o, const std::string& sql)
{
  if (o.clean())
    return true;
  // When beeline did not run, nothing is logged here: repl_load and msck_repair log that case
  // before calling, and set_database_repl rejects an empty answer first.
  if (o.ran)
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute '%s' by beeline, exit status %d%s.\n"), sql.c_str(),
               o.exit_status, o.error_line ? " with an error" : ""));
  return false;
}

}  // namespace

// An empty answer counts as a failed run, whatever its cause, and is logged with the statement.
bool Beeline_Client::execute_logged(const std::string& sql, std::string& xml)
{
  xml = execute(sql, false);
  if (!xml.empty())
    return true;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute '%s' by beeline.\n"), sql.c_str()));
  return false;
}

std::string Beeline_Client::version()
{
  const char* const sql = "SELECT VERSION();";
  std::string const xml = execute(sql, false);
  if (xml.empty()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute SQL 'SELECT VERSION();' by beeline.\n")));
    return std::string();
  }
  std::string version;
  // The parse result is not checked: a failed parse or an answer without rows gives an empty
  // version, the same as a failed run.
  parse_answer(xml, XML_Ver_Handler(version));
  return version;
}

bool Beeline_Client::show_databases(std::vector<std::string>& names)
{
  // Cleared first so that a failure leaves no names from an earlier call.
  names.clear();
  std::string const xml = execute("SHOW DATABASES;", false);
  if (xml.empty()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute 'SHOW DATABASES;' by beeline.\n")));
    return false;
  }
  return parse_answer(xml, XML_Multiple_Handler("database_name", names));
}

bool Beeline_Client::show_tables(const std::string& db, std::vector<std::string>& names)
{
  names.clear();
  HiveQL_Builder q;
  // USE and SHOW TABLES go in one beeline run, so the listing is of db; a name that is not an
  // identifier refuses the builder and nothing runs.
  q.sql("USE ").identifier(db).sql("; SHOW TABLES;");
  std::string xml;
  if (!q.check("show_tables") || !execute_logged(q.text(), xml))
    return false;
  return parse_answer(xml, XML_Multiple_Handler("tab_name", names));
}

bool Beeline_Client::database_exists(const std::string& db)
{
  HiveQL_Builder q;
  q.sql("SHOW DATABASES LIKE ").name_literal(db).sql(";");
  std::string xml;
  if (!q.check("database_exists") || !execute_logged(q.text(), xml))
    return false;
  // Looks for the attribute with its closing quote, so asking for db does not match a row for db2.
  return xml.find(database_name_attr(db)) != std::string::npos;
}

bool Beeline_Client::repl_dump(const std::string& db, const std::string* from_evid, const std::string* to_evid,
                               const std::map<std::string, std::string>* kv, std::string& dir,
                               std::string& last_repl_id)
{
  dir.clear();
  last_repl_id.clear();
  HiveQL_Builder q;
  q.sql("REPL DUMP ").identifier(db);
  // FROM is written only for a non-empty id, and TO only when FROM was written; a TO id alone is
  // dropped. Example: from "10" and to "20" give REPL DUMP `db` FROM 10 TO 20.
  if (from_evid != nullptr && !from_evid->empty()) {
    q.sql(" FROM ").number(*from_evid);
    if (to_evid != nullptr && !to_evid->empty())
      q.sql(" TO ").number(*to_evid);
  }
  if (kv != nullptr && !kv->empty()) {
    q.sql(" WITH (");
    const char* sep = "";
    // Entries come in std::map key order as 'key'='value', separated by commas, e.g. WITH
    // ('a'='1','b'='2').
    for (const auto& entry : *kv) {
      q.sql(sep).literal(entry.first).sql("=").literal(entry.second);
      sep = ",";
    }
    q.sql(")");
  }
  q.sql(";");
  std::string xml;
  if (!q.check("repl_dump") || !execute_logged(q.text(), xml))
    return false;
  if (!parse_answer(xml, XML_Repl_Dump_Handler(dir, last_repl_id)))
    return false;
  // Both outputs are cleared again, so a caller never sees half of a dump result.
  if (dir.empty() || last_repl_id.empty()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("REPL DUMP of Hive database '%s' reported no dump directory or last "
                                  "replication id.\n"),
               db.c_str()));
    dir.clear();
    last_repl_id.clear();
    return false;
  }
  return true;
}

bool Beeline_Client::repl_load(const std::string& dir, const std::string& target_db)
{
  HiveQL_Builder q;
  q.sql("REPL LOAD ").identifier(target_db).sql(" FROM ").literal(dir).sql(";");
  if (!q.check("repl_load"))
    return false;
  // No rows of REPL LOAD's answer are read; success is judged from exit status and error lines,
  // then confirmed by a second beeline call that finds the target database.
  Outcome const o = run(q.text(), false);
  if (!o.ran) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute '%s' by beeline.\n"), q.text().c_str()));
    return false;
  }
  return clean_run(o, q.text()) && database_exists(target_db);
}

bool Beeline_Client::describe_database(const std::string& db, std::string& location)
{
  LUMO_CHECK_NOT_EMPTY(db, false);
  location.clear();
  HiveQL_Builder q;
  q.sql("DESCRIBE DATABASE ").identifier(db).sql(";");
  std::string xml;
  if (!q.check("describe_database") || !execute_logged(q.text(), xml))
    return false;
  return parse_answer(xml, XML_Describe_DB_Handler(location));
}

bool Beeline_Client::drop_database(const std::string& name)
{
  LUMO_CHECK_NOT_EMPTY(name, false);
  HiveQL_Builder q;
  // Drop and check share one beeline run; success means the SHOW DATABASES LIKE that follows no
  // longer lists the name.
  q.sql("DROP DATABASE ").identifier(name).sql(" cascade; SHOW DATABASES LIKE ").name_literal(name).sql(";");
  std::string xml;
  if (!q.check("drop_database") || !execute_logged(q.text(), xml))
    return false;
  return xml.find(database_name_attr(name)) == std::string::npos;
}

bool Beeline_Client::is_database_enable_repl(const std::string& name)
{
  LUMO_CHECK_NOT_EMPTY(name, false);
  HiveQL_Builder q;
  q.sql("SHOW CREATE DATABASE ").identifier(name).sql(";");
  std::string xml;
  if (!q.check("is_database_enable_repl") || !execute_logged(q.text(), xml))
    return false;
  // True only for a successful run whose output holds the property with a non-empty value.
  return has_repl_source(xml);
}

bool Beeline_Client::set_database_repl(const std::string& name, const std::string& policy)
{
  LUMO_CHECK_NOT_EMPTY(name, false);
  HiveQL_Builder q;
  q.sql("ALTER DATABASE ").identifier(name).sql(" SET DBPROPERTIES (").literal("repl.source.for").sql("=");
  // The SHOW CREATE DATABASE in the same run lets the result be checked without a second call.
  q.literal(policy).sql("); SHOW CREATE DATABASE ").identifier(name).sql(";");
  if (!q.check("set_database_repl"))
    return false;
  Outcome const o = run(q.text(), false);
  // An empty answer counts as failure before the exit status is looked at.
  if (o.xml.empty()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute '%s' by beeline.\n"), q.text().c_str()));
    return false;
  }
  if (!clean_run(o, q.text()))
    return false;
  // The policy asked for must be the one in place, not merely some policy.
  bool const in_place = policy.empty()
                          ? !has_repl_source(o.xml)
                          : o.xml.find("'repl.source.for'='" + xmlattr_encode(policy) + "'") != std::string::npos;
  // The policy is searched in its xmlattr_encode form: policy a"b is looked for as
  // 'repl.source.for'='a&quot;b'. An empty policy instead requires that no property with a
  // non-empty value remains.
  if (!in_place)
    ACE_ERROR((LM_ERROR, ACE_TEXT("Replication policy of Hive database '%s' is not '%s' after setting it.\n"),
               name.c_str(), policy.c_str()));
  return in_place;
}

bool Beeline_Client::msck_repair(const std::string& db)
{
  std::vector<std::string> tables;
  // A database with no tables still gets an empty statement file, which beeline is run on.
  if (!show_tables(db, tables))
    return false;
  std::string statements;
  // All statements are built before the temp directory exists, so one refused table name stops the
  // whole repair with nothing written or run.
  for (const std::string& table : tables) {
    HiveQL_Builder q;
    q.sql("MSCK REPAIR TABLE ").identifier(db).sql(".").identifier(table).sql(";");
    if (!q.check("msck_repair"))
      return false;
    statements += q.text() + "\n";
  }
  // The directory and its file go on every path out of here.
  Private_Temp_Dir dir;
  if (!dir.create(SQL_DIR_PREFIX))
    return false;
  std::string const path = dir.file_path("repair.sql");
  ACE_ofstream out(8192);
  // The file is created with mode 0600 inside the private directory, using the flags
  // Private_Temp_Dir supplies.
  if (out.open(path.c_str(), Private_Temp_Dir::create_flags(), 0600, false) != 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to open temp sql file %s for writing, errno=%d, %m\n"), path.c_str(), errno));
    return false;
  }
  out << statements;
  // Close is checked as well as open, and its failure is reported as a write failure.
  if (out.close() != 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to write temp sql file %s, errno=%d, %m\n"), path.c_str(), errno));
    return false;
  }
  // The file path goes with true, where every other call passes statement text with false.
  Outcome const o = run(path, true);
  if (!o.ran) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to execute '%s' by beeline.\n"), path.c_str()));
    return false;
  }
  return clean_run(o, path);
}

}  // namespace beeline
}  // namespace hive
