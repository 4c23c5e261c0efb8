/*
 * Masks secrets in JSON values meant for log lines. redact_secrets copies the value recursively,
 * replacing every secure string and the value of any member whose name is_secret_key accepts.
 * json_for_log then writes that copy with secure strings masked again.
 */
#include "host/json/json_redact.h"

#include <algorithm>
#include <cctype>

#include "host/json/json_text.h"

const char* const REDACTED_TEXT = "******";

namespace {

bool ends_with(const std::string& s, const char* suffix)
{
  std::string const tail(suffix);
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Lower case, and '-' read as '_': HTTP header names ("X-Access-Key") travel
// as member names too (the storage client's extra options).
std::string lower(const std::string& s)
{
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c == '-' ? '_' : static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool is_secret_key(const std::string& key)
{
  // Example: "X-Access-Key" becomes "x_access_key", which ends in "access_key" and so is secret.
  // "tokens" does not end in "token" and "monkey" is not "key", so both stay visible.
  std::string const k = lower(key);
  for (const char* part : {"password", "passwd", "secret"})
    if (k.find(part) != std::string::npos)
      return true;
  for (const char* suffix : {"access_key", "private_key", "token"})
    if (ends_with(k, suffix))
      return true;
  return k == "key" || k == "iv";
}

json_spirit::Value redact_secrets(const json_spirit::Value& value)
{
  switch (value.type()) {
    case json_spirit::obj_type: {
      json_spirit::Object out;
      for (const auto& member : value.get_obj())
        out.emplace(member.first, is_secret_key(member.first) ? json_spirit::Value(REDACTED_TEXT)
                                                               : redact_secrets(member.second));
      return json_spirit::Value(std::move(out));
    }
    case json_spirit::array_type: {
      json_spirit::Array out;
      out.reserve(value.get_array().size());
      for (const auto& element : value.get_array())
        out.push_back(redact_secrets(element));
      return json_spirit::Value(std::move(out));
    }
    case json_spirit::secure_str_type:
      return json_spirit::Value(REDACTED_TEXT);
    default:
      // Numbers, booleans, null and plain strings are copied as they are.
      return value;
  }
}

std::string json_for_log(const json_spirit::Value& value)
{
  JSON_Dump dump(redact_secrets(value), false, JSON_Dump::SECRETS_MASKED);
  // When JSON_Dump produces no text, a fixed placeholder is logged instead.
  return dump.ok() ? dump.str() : std::string("<value too deep to show>");
}
