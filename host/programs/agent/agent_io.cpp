/*
 * Reads the JSON params of an agent command from a named file or from standard input, and prints
 * one JSON value on standard output with its secrets masked.
 */
#include "host/programs/agent/agent_io.h"

#include <ace/Log_Msg.h>

#include <cstdio>
#include <iostream>
#include <iterator>

#include "host/json/json_file.h"
#include "host/json/json_redact.h"
#include "host/json/json_text.h"

bool read_json_params(const std::string& file, json_spirit::Value& params)
{
  std::string text;
  if (file == "-") {
    // Reads standard input up to end of file, so the command waits until the writer closes it.
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else if (!read_whole_file(file, text)) {
    ACE_ERROR_RETURN((LM_ERROR, "Cannot read params file '%s': %m.\n", file.c_str()), false);
  }
  // Text from either source is parsed here, and a failure names the file as given, '-' for
  // standard input.
  if (!loads_json(text, params))
    ACE_ERROR_RETURN((LM_ERROR, "Params file '%s' does not hold JSON text.\n", file.c_str()), false);
  return true;
}

void print_json(const json_spirit::Value& value)
{
  // The value is redacted before it is dumped, and the dump is also told to mask secrets.
  JSON_Dump dump(redact_secrets(value), true, JSON_Dump::SECRETS_MASKED);
  std::printf("%s\n", dump.c_str());
  // Flushed at once so the line reaches a pipe in step with the log lines on standard error.
  std::fflush(stdout);
}
