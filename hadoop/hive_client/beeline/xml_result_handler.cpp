/*
 * Drives the result handlers: startElement picks out "result" rows and walks their attributes in
 * index order, stopping at the first handle_attr that returns false. Each subclass decides which
 * attribute values to copy into the caller's strings. Stopping ends only the current row; the next
 * row starts again at index 0, so a handler that wants to stop for good checks its own outputs
 * first.
 */
#include "hadoop/hive_client/beeline/xml_result_handler.h"

#include <cstring>

namespace hive {
namespace beeline {

namespace {

// A null value becomes the empty string.
std::string text_of(const ACEXML_Char* s) { return s != nullptr ? std::string(s) : std::string(); }

// A null local name counts as no match.
bool named(ACEXML_Attributes* atts, size_t index, const char* name)
{
  const ACEXML_Char* local = atts->getLocalName(index);
  return local != nullptr && std::strcmp(local, name) == 0;
}

}  // namespace

void XML_Result_Handler::startElement(const ACEXML_Char*, const ACEXML_Char* local_name, const ACEXML_Char*,
                                      ACEXML_Attributes* atts)
{
  // Elements with another name, or without attributes, contribute nothing.
  if (local_name == nullptr || std::strcmp(local_name, "result") != 0 || atts == nullptr)
    return;
  size_t const n = atts->getLength();
  for (size_t i = 0; i < n && handle_attr(atts, i); ++i) {
  }
}

bool XML_Ver_Handler::handle_attr(ACEXML_Attributes* atts, size_t index)
{
  // Returning false after index 0 keeps only the first column, and each later row overwrites it.
  version_ = text_of(atts->getValue(index));
  return false;
}

bool XML_Describe_DB_Handler::handle_attr(ACEXML_Attributes* atts, size_t index)
{
  // Once a location is set, each later row is dropped at its first attribute.
  if (!location_.empty())
    return false;
  if (!named(atts, index, "location"))
    return true;
  location_ = text_of(atts->getValue(index));
  return false;
}

bool XML_Repl_Dump_Handler::handle_attr(ACEXML_Attributes* atts, size_t index)
{
  // Once both are set, later rows change nothing; until then a later value replaces an earlier
  // one. Example: rows dump_dir=/a, then dump_dir=/b with last_repl_id=5, give /b and 5.
  if (!dir_.empty() && !last_repl_id_.empty())
    return false;
  if (named(atts, index, "dump_dir"))
    dir_ = text_of(atts->getValue(index));
  else if (named(atts, index, "last_repl_id"))
    last_repl_id_ = text_of(atts->getValue(index));
  return true;
}

bool XML_Multiple_Handler::handle_attr(ACEXML_Attributes* atts, size_t index)
{
  // Every attribute of every row is tested, so a row holding the key twice adds both values and a
  // row without it adds none.
  if (named(atts, index, key_))
    names_.push_back(text_of(atts->getValue(index)));
  return true;
}

}  // namespace beeline
}  // namespace hive
