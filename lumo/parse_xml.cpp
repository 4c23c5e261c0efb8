#include "lumo/parse_xml.h"

#include <ACEXML/common/Exception.h>
#include <ACEXML/common/FileCharStream.h>
#include <ACEXML/common/StrCharStream.h>
#include <ace/Log_Msg.h>

#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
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

namespace {

// The parser takes no other first character of an instruction's target
// (some it dereferences a null pointer on), whatever XML would allow.
bool name_start(unsigned char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// XML ends a processing instruction's target with a blank or with "?>";
// the parser ends it anywhere, so that what follows ("<?a>x<?>") would be
// read as markup the scan below took for the instruction's data.
bool target_ends_properly(const std::string& text, std::size_t target)
{
  std::size_t end = target;
  while (end < text.size() && name_char(static_cast<unsigned char>(text[end])))
    ++end;
  if (end >= text.size())
    return false;
  return text[end] == ' ' || text[end] == '\t' || text[end] == '\r' || text[end] == '\n' ||
         text.compare(end, 2, "?>") == 0;
}

// The parser pairs the ']'s before a CDATA section's closing '>': after an
// odd run of three or more ("a]]]>", valid XML whose text ends in ']') it
// misses the end and reads on, appending, until the process has no memory
// left. `end` is where the first "]]>" after `body` starts.
bool cdata_end_readable(const std::string& text, std::size_t body, std::size_t end)
{
  std::size_t start = end;
  while (start > body && text[start - 1] == ']')
    --start;
  std::size_t const run = end + 2 - start;
  return run % 2 == 0;
}

// ACEXML's parser cannot be given every malformed document: cut inside a
// comment, a processing instruction or a CDATA section, it keeps reading
// past the end, appending what it reads until the process has no memory
// left; a comment holding "--" makes it loop for ever; given a processing
// instruction without a target ("<? x ?>") it dereferences a null pointer. Such text is refused before the parser sees
// it. The scan follows XML's own lexing: outside those three constructs '<'
// starts markup; inside one only its closing mark counts. NULL when the
// text is safe to parse; otherwise why it is not.
const char* unsafe_for_parser(const std::string& text)
{
  // The parser takes a '?' or '!' that opens the document (after a byte
  // order mark) for markup and stumbles over what follows.
  std::size_t const bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (text.size() > bom && (text[bom] == '?' || text[bom] == '!'))
    return "the document starts with a bare '?' or '!'";
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string::npos) {
    const char* closing = nullptr;
    const char* unclosed = nullptr;
    std::size_t body = i;
    if (text.compare(i, 4, "<!--") == 0) {
      // XML allows "--" in a comment only as part of its end; the parser
      // loops for ever on any other.
      std::size_t const dashes = text.find("--", i + 4);
      if (dashes != std::string::npos && dashes + 2 < text.size() && text[dashes + 2] != '>')
        return "a comment holds \"--\"";
      closing = "-->";
      unclosed = "the document ends inside a comment";
      body = i + 4;
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      closing = "]]>";
      unclosed = "the document ends inside a CDATA section";
      body = i + 9;
    } else if (text.compare(i, 2, "<?") == 0) {
      if (i + 2 >= text.size() || !name_start(static_cast<unsigned char>(text[i + 2])))
        return "a processing instruction has no target";
      if (!target_ends_properly(text, i + 2))
        return "a processing instruction's target is not followed by a blank";
      closing = "?>";
      unclosed = "the document ends inside a processing instruction";
      body = i + 2;
    }
    if (closing == nullptr) {
      ++i;
      continue;
    }
    std::size_t const end = text.find(closing, body);
    if (end == std::string::npos)
      return unclosed;
    if (std::strcmp(closing, "]]>") == 0 && !cdata_end_readable(text, body, end))
      return "a CDATA section ends in an odd run of ']'";
    // The parser reads "<?" inside an instruction's data as a new one.
    std::size_t const inner = text.find("<?", body);
    if (std::strcmp(closing, "?>") == 0 && inner != std::string::npos && inner < end)
      return "a processing instruction holds \"<?\"";
    i = end + std::strlen(closing);
  }
  return nullptr;
}

bool refused(const std::string& text, const char* shown)
{
  const char* why = unsafe_for_parser(text);
  if (why == nullptr)
    return false;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse XML %s, %s\n"), shown, why));
  return true;
}

}  // namespace

std::unique_ptr<ACEXML_CharStream> open_file_stream(const char* path)
{
  LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(path, nullptr);
  std::unique_ptr<ACEXML_FileCharStream> stream(new (std::nothrow) ACEXML_FileCharStream);
  if (!stream || stream->open(path) < 0) {
    ACE_ERROR((LM_ERROR, ACE_TEXT(" Failed to open XML %s\n"), path));
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (refused(text, path))
    return nullptr;
  return stream;
}

std::unique_ptr<ACEXML_CharStream> open_text_stream(const char* content, std::size_t length,
                                                    const char* name)
{
  // Nothing past `length` is read, not even to see whether the text is empty.
  if (content != nullptr && length == 0)
    content = "";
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
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to open XML '%s'.\n"), text.c_str()));
    return nullptr;
  }
  if (refused(text, text.c_str()))
    return nullptr;
  return stream;
}

}  // namespace xml_detail
}  // namespace lumo
