#include "lumo/parse_xml.h"

#include <ACEXML/common/Exception.h>
#include <ACEXML/common/FileCharStream.h>
#include <ACEXML/common/StrCharStream.h>
#include <ace/Log_Msg.h>

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "lumo/check.h"

namespace {

// SAX2's standard feature name; ACEXML validates unless it is switched off,
// which would refuse text without an XML declaration.
const ACEXML_Char validation_feature[] = ACE_TEXT("http://xml.org/sax/features/validation");

}  // namespace

bool parse_xml(ACEXML_InputSource& input, ACEXML_Parser& parser, const char* name)
{
  const char* shown = name != nullptr ? name : "";
  try {
    parser.setFeature(validation_feature, 0);
    parser.parse(&input);
    return true;
  }
  catch (const ACEXML_Exception& e) {
    e.print();
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse XML %s, %s\n"), shown, e.id()));
  }
  catch (const std::exception& e) {
    // A handler ran out of memory or otherwise threw: the document is not
    // read, and the caller still gets a plain false.
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse XML %s, %s\n"), shown, e.what()));
  }
  return false;
}

namespace lumo {
namespace xml_detail {

std::unique_ptr<ACEXML_CharStream> open_file_stream(const char* path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, nullptr);
  std::unique_ptr<ACEXML_FileCharStream> stream(new (std::nothrow) ACEXML_FileCharStream);
  if (!stream || stream->open(path) < 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT(" Failed to open XML %s\n"), path));
    return nullptr;
  }
  return stream;
}

std::unique_ptr<ACEXML_CharStream> open_text_stream(const char* content, std::size_t length,
                                                    const char* name)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(content, nullptr);
  // The string stream reads up to a NUL and keeps a copy of its own; a
  // length that overstates the text must not make it read past the end.
  std::string text;
  try {
    text.assign(content, ::strnlen(content, length));
  }
  catch (const std::bad_alloc&) {
    text.clear();
  }
  std::unique_ptr<ACEXML_StrCharStream> stream(new (std::nothrow) ACEXML_StrCharStream);
  if (!stream || text.empty() || stream->open(text.c_str(), name != nullptr ? name : "") < 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to open XML '%s'.\n"), content));
    return nullptr;
  }
  return stream;
}

}  // namespace xml_detail
}  // namespace lumo
