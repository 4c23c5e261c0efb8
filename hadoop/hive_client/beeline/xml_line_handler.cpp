/*
 * Reads each line beeline prints, logging it and collecting the stdout lines shaped like XML tags
 * into the buffer that str() returns. Lines from both stdout and stderr pass through classify,
 * which keeps two facts for the caller: whether any line started with "Error:", and which
 * connection failure, if any, was seen. An unreachable HiveServer2 outranks a ZooKeeper error: it
 * overwrites one, while a ZooKeeper error is recorded only while no failure is recorded yet.
 */
#include "hadoop/hive_client/beeline/xml_line_handler.h"

#include <boost/regex.hpp>

namespace hive {
namespace beeline {

namespace {

// regex_match must cover the whole line: optional whitespace, '<', anything, '>', optional
// whitespace. "  <result a="1"/>" is kept; "Error: <x>" is not, since it starts with a letter.
const boost::regex RE_XML_TAG("[\\s]*<.*>[\\s]*", boost::regex::perl);

const char ZK_EXCEPTION[] = "Error: org.apache.hive.jdbc.ZooKeeperHiveClientException";
const char HS2_UNREACHABLE[] = "Could not open connection to the HS2 server";

// A line shorter than six characters compares only its shorter prefix, so it never equals and is
// never an error line.
bool starts_with_error(const std::string& line) { return line.compare(0, 6, "Error:") == 0; }

}  // namespace

void XML_Line_Handler::classify(const std::string& line)
{
  if (starts_with_error(line))
    error_line_ = true;
  if (line.find(HS2_UNREACHABLE) != std::string::npos)
    err_ = Error::E_HIVESERVER_CONNECT;
  else if (err_ == Error::E_OK && line.find(ZK_EXCEPTION) != std::string::npos)
    err_ = Error::E_ZK_HIVE_CLIENT;
}

int XML_Line_Handler::handle_stdout_line(const char* line, std::size_t length)
{
  if (line == nullptr || length == 0)
    return 0;
  // Logging depends on TPHF_LOG_CMD, but the line is classified and kept whatever the flags.
  if (flags() & TPHF_LOG_CMD)
    Text_Process_Handler::handle_stdout_line(line, length);
  std::string const text(line, length);
  classify(text);
  if (boost::regex_match(text, RE_XML_TAG))
    ss_ << text << '\n';
  return 0;
}

int XML_Line_Handler::handle_stderr_line(const char* line, std::size_t length)
{
  if (line == nullptr || length == 0)
    return 0;
  std::string const text(line, length);
  // Every stderr line is logged, at LM_ERROR when it starts with "Error:" and at LM_DEBUG
  // otherwise; stderr lines never enter the XML buffer.
  handle_line(starts_with_error(text) ? LM_ERROR : LM_DEBUG, line, length);
  classify(text);
  return 0;
}

}  // namespace beeline
}  // namespace hive
