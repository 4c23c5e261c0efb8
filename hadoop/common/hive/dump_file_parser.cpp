/*
 * Splits streamed "_files" bytes into lines for a callback and collects "_metadata" text for
 * rewriting. Dump_File_Parser::handle keeps an unfinished tail in line_ across calls, so a line
 * may span chunks.
 */
#include "hadoop/common/hive/dump_file_parser.h"

#include <ace/Log_Msg.h>

#include <cstring>

#include "host/json/json_text.h"
#include "host/json/value.h"
#include "lumo/check.h"

namespace hive {

bool Dump_File_Parser::handle(const char* data, std::size_t size)
{
  LUMO_CHECK_NOT_NULL(data, false);
  std::size_t pos = 0;
  while (pos < size) {
    const void* nl = std::memchr(data + pos, '\n', size - pos);
    if (nl == nullptr) {
      line_.append(data + pos, size - pos);
      return true;
    }
    std::size_t const end = static_cast<std::size_t>(static_cast<const char*>(nl) - data);
    // Text pending from earlier chunks is joined with this piece; chunks "a\nb" then "c\n" give
    // the callback "a", then "bc".
    line_.append(data + pos, end - pos);
    // A callback that was never registered counts as a refusal.
    if (!cb_ || !cb_(line_)) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to handle callback while parsing dump file from hive database.\n")));
      return false;
    }
    line_.clear();
    pos = end + 1;
  }
  return true;
}

bool Metadata_Handler::handle(const char* data, std::size_t size)
{
  LUMO_CHECK_NOT_NULL(data, false);
  content_.write(data, static_cast<std::streamsize>(size));
  return true;
}

bool Metadata_Handler::clear_partitions(std::string& json) const
{
  json_spirit::Value val;
  if (!loads_json(content_.str(), val)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load metadata json.\n")));
    return false;
  }
  LUMO_CHECK_JSON_OBJECT(val, false);
  // "partitions" becomes an empty array whatever it held, and the rest of the object is written
  // back.
  val.get_obj()["partitions"] = json_spirit::Array();
  json = JSON_Dump(val, false).str();
  return true;
}

}  // namespace hive
