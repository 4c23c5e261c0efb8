#ifndef HADOOP_HIVE_CLIENT_HIVEQL_H
#define HADOOP_HIVE_CLIENT_HIVEQL_H

// HiveQL text from names and values that come from requests and from Hive
// itself. A name is data, never syntax: it must be made of ASCII letters,
// digits and '_' and is written back-quoted; every other value is written
// as a string literal by one escaping function. Every statement the Hive clients run is built here,
// so no other code pastes text into HiveQL.

#include <string>

namespace hive {

// A database or table name as Hive holds it: (Letter|Digit|'_')+, ASCII.
// Hive's unquoted rule wants a letter or digit first, but it takes a name
// that starts with '_' back-quoted, as every name is written here.
bool is_hive_identifier(const std::string& name);

// `text` as a single-quoted HiveQL string literal: '\' and '\'' are escaped
// with a backslash. False, `literal` untouched, for text that cannot travel
// as one line of a beeline statement: a control character, or ';' (older
// beeline releases split statements at every ';', quoted or not).
bool hive_string_literal(const std::string& text, std::string& literal);

// Builds one or more statements. A refused name or value marks the builder
// failed (the first refusal is kept for the log line) and the text is then
// not to be run.
class HiveQL_Builder {
public:
  // Keywords and punctuation the caller writes itself (never outside data).
  HiveQL_Builder& sql(const char* text);
  // A database or table name, checked and back-quoted.
  HiveQL_Builder& identifier(const std::string& name);
  // A value as a string literal.
  HiveQL_Builder& literal(const std::string& value);
  // A database name as a pattern literal (SHOW DATABASES LIKE): checked as
  // an identifier, so it holds no wildcard, and written as a literal.
  HiveQL_Builder& name_literal(const std::string& name);
  // An event id: decimal digits only.
  HiveQL_Builder& number(const std::string& digits);

  bool ok() const { return refused_.empty(); }
  // What was refused, as "name 'x'" or "value 'x'" (control characters
  // shown as '?'), for the caller's log line.
  const std::string& refused() const { return refused_; }
  const std::string& text() const { return text_; }

  // Logs LM_ERROR "Refused to build HiveQL for %s: %s.\n" with `what` and
  // the refusal; returns ok().
  bool check(const char* what) const;

private:
  void refuse(const char* kind, const std::string& value);

  std::string text_;
  std::string refused_;
};

}  // namespace hive

#endif
