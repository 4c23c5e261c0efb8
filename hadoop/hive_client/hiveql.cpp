/*
 * Implements the checks and escaping behind HiveQL_Builder. Every builder method appends to one
 * text; a refused piece appends nothing and records why, keeping only the first refusal, and check
 * turns that record into one log line. Callers build the whole statement and then call check
 * before running text(), because a refused builder's text has gaps.
 */
#include "hadoop/hive_client/hiveql.h"

#include <ace/Log_Msg.h>

#include "hadoop/common/servant_env_check.h"

namespace hive {

namespace {

// Explicit ASCII ranges, so no locale can widen what counts as a letter or digit.
bool ascii_alnum(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Bytes 0x80 and above are not control characters here, so non-ASCII UTF-8 text passes into
// literals.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool all_digits(const std::string& s)
{
  // Empty text is not a number.
  if (s.empty())
    return false;
  for (char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

}  // namespace

bool is_hive_identifier(const std::string& name)
{
  if (name.empty())
    return false;
  for (char c : name)
    if (!ascii_alnum(c) && c != '_')
      return false;
  return true;
}

bool hive_string_literal(const std::string& text, std::string& literal)
{
  std::string out = "'";
  // Example: it's becomes 'it\'s' and a\b becomes 'a\\b'; a;b is refused.
  for (char c : text) {
    if (is_control(static_cast<unsigned char>(c)) || c == ';')
      return false;
    if (c == '\\' || c == '\'')
      out += '\\';
    out += c;
  }
  out += '\'';
  // Built in a local and swapped in only at the end, so a refusal leaves literal untouched.
  literal.swap(out);
  return true;
}

HiveQL_Builder& HiveQL_Builder::sql(const char* text)
{
  text_ += text;
  return *this;
}

HiveQL_Builder& HiveQL_Builder::identifier(const std::string& name)
{
  if (!is_hive_identifier(name))
    refuse("name", name);
  else
    text_.append("`").append(name).append("`");
  return *this;
}

HiveQL_Builder& HiveQL_Builder::literal(const std::string& value)
{
  std::string lit;
  if (!hive_string_literal(value, lit))
    refuse("value", value);
  else
    text_ += lit;
  return *this;
}

HiveQL_Builder& HiveQL_Builder::name_literal(const std::string& name)
{
  if (!is_hive_identifier(name)) {
    refuse("name", name);
    return *this;
  }
  // A name that passed the identifier check holds no control character or ';', so literal cannot
  // refuse it.
  return literal(name);
}

HiveQL_Builder& HiveQL_Builder::number(const std::string& digits)
{
  // Leading zeros pass: "007" is written as 007.
  if (!all_digits(digits))
    refuse("event id", digits);
  else
    text_ += digits;
  return *this;
}

void HiveQL_Builder::refuse(const char* kind, const std::string& value)
{
  // Later refusals are dropped, so the log names the first cause.
  if (!refused_.empty())
    return;
  refused_ = std::string(kind) + " '" + hadoop::shown_in_log(value) + "'";
}

bool HiveQL_Builder::check(const char* what) const
{
  if (ok())
    return true;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Refused to build HiveQL for %s: %s.\n"), what, refused_.c_str()));
  return false;
}

}  // namespace hive
