#ifndef LUMO_PARSE_XML_H
#define LUMO_PARSE_XML_H

// Runs the ACEXML SAX parser over an XML file or over XML text held in
// memory, with one handler object receiving every SAX event. Validation is
// always off, so documents without an XML declaration or with an unreachable
// DTD are read as they are. A malformed document is logged and reported as
// false; no exception leaves these functions. Text the parser cannot be
// given safely (cut inside a comment, processing instruction or CDATA
// section; a processing instruction without a target) is refused before
// parsing, logged as "Failed to parse XML <name>, <reason>". Whatever the handler collected
// before an error stays in the handler.

#include <ACEXML/common/CharStream.h>
#include <ACEXML/common/DefaultHandler.h>
#include <ACEXML/common/InputSource.h>
#include <ACEXML/parser/parser/Parser.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

// Non-template core: switches validation off, parses the input with the
// handlers already registered on the parser, catches every parse error.
bool parse_xml(ACEXML_InputSource& input, ACEXML_Parser& parser, const char* name);

namespace lumo {
namespace xml_detail {

// Open a character stream over a file or over in-memory text; on failure
// they log and return an empty pointer.
std::unique_ptr<ACEXML_CharStream> open_file_stream(const char* path);
std::unique_ptr<ACEXML_CharStream> open_text_stream(const char* content, std::size_t length,
                                                    const char* name);

}  // namespace xml_detail
}  // namespace lumo

// Input-source form: one parser for this call, the handler in all four roles.
template <typename H>
bool parse_xml(ACEXML_InputSource& input, H& handler, const char* name)
{
  ACEXML_Parser parser;
  parser.setContentHandler(static_cast<ACEXML_ContentHandler*>(&handler));
  parser.setDTDHandler(static_cast<ACEXML_DTDHandler*>(&handler));
  parser.setEntityResolver(static_cast<ACEXML_EntityResolver*>(&handler));
  parser.setErrorHandler(static_cast<ACEXML_ErrorHandler*>(&handler));
  return parse_xml(input, parser, name);
}

// Stream form: the stream's ownership passes to the input source, which
// frees it whatever the outcome.
template <typename H>
bool parse_xml(ACEXML_CharStream* stream, H& handler, const char* name)
{
  if (stream == nullptr)
    return false;
  ACEXML_InputSource input(stream);
  return parse_xml(input, handler, name);
}

// File form.
template <typename H>
bool parse_xml(const char* path, H& handler)
{
  std::unique_ptr<ACEXML_CharStream> stream = lumo::xml_detail::open_file_stream(path);
  if (!stream)
    return false;
  return parse_xml(stream.release(), handler, path);
}

// Text form. The handler may be a temporary that refers to the caller's
// output variables, or a named object read after the call. `name` names the
// stream inside the parser; messages show the text itself, up to `length`
// or its first NUL (the text need not end in one).
template <typename H>
bool parse_xml_string(const char* content, std::size_t length, H&& handler, const char* name)
{
  std::unique_ptr<ACEXML_CharStream> stream =
    lumo::xml_detail::open_text_stream(content, length, name);
  if (!stream)
    return false;
  std::string const shown(content, ::strnlen(content, length));
  return parse_xml(stream.release(), handler, shown.c_str());
}

#endif
