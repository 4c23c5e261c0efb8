/*
 * Stores a child's arguments with one secret flag per argument, its environment as an ordered list
 * of names and values, and the text passed on descriptor 3. command_for_log renders the arguments
 * for logs, masking secrets and quoting the rest.
 */
#include "host/process/process_options.h"

#include <algorithm>

namespace {

std::string quoted_for_log(const std::string& arg)
{
  // An argument is left bare only when it is non-empty and has no blank, newline, quote or
  // backslash.
  bool const plain = !arg.empty() && std::none_of(arg.begin(), arg.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\'' || c == '"' || c == '\\';
  });
  if (plain)
    return arg;
  std::string out = "'";
  for (char c : arg) {
    // A single quote becomes '\'' (close, escaped quote, reopen), so "it's" logs as 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

const char Process_Options::PASSED_TEXT_PATH[] = "/dev/fd/3";

void Process_Options::passed_text(const secure_string& text)
{
  passed_text_ = text;
  has_passed_text_ = true;
}

void Process_Options::add_arg(const std::string& arg)
{
  argv_.push_back(arg);
  secret_.push_back(false);
}

void Process_Options::add_secret_arg(const std::string& arg)
{
  argv_.push_back(arg);
  secret_.push_back(true);
}

bool Process_Options::setenv(const std::string& name, const std::string& value)
{
  // The explicit length 2 puts the NUL into the set searched; built from "=\0" alone it would stop
  // at '='.
  if (name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos ||
      value.find('\0') != std::string::npos)
    return false;
  // A repeated name is overwritten in place, so env() keeps the order in which names were first
  // set.
  for (auto& e : env_) {
    if (e.first == name) {
      e.second = value;
      return true;
    }
  }
  env_.emplace_back(name, value);
  return true;
}

const std::string* Process_Options::getenv(const std::string& name) const
{
  for (const auto& e : env_) {
    if (e.first == name)
      return &e.second;
  }
  return nullptr;
}

std::vector<std::string> Process_Options::env() const
{
  std::vector<std::string> out;
  out.reserve(env_.size());
  for (const auto& e : env_)
    out.push_back(e.first + "=" + e.second);
  return out;
}

std::string Process_Options::command_for_log() const
{
  std::string out;
  for (std::size_t i = 0; i < argv_.size(); ++i) {
    if (i != 0)
      out += ' ';
    // Both add calls grow secret_ together with argv_, so the index is in range.
    out += secret_[i] ? "***" : quoted_for_log(argv_[i]);
  }
  return out;
}
