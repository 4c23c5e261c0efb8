/*
 * Collects the name/value pairs of a Hadoop site XML file while a SAX parser drives the callbacks.
 * The state moves from ROOT to CONF to PROPERTY to NAME or VALUE on start tags and back on end
 * tags; characters appends text according to the current state. Closing a property stores its
 * pair, and get reads the map once parsing is done.
 */
#include "hadoop/common/site_xml_handler.h"

#include <cstring>

namespace hadoop {

namespace {

bool is(const ACEXML_Char* local_name, const char* expected)
{
  // A null local name never matches.
  return local_name != nullptr && std::strcmp(local_name, expected) == 0;
}

}  // namespace

// Parsing must begin in ROOT; only a <configuration> element leaves that state.
Site_XML_Handler::Site_XML_Handler() : state_(ROOT) {}

Site_XML_Handler::~Site_XML_Handler() = default;

void Site_XML_Handler::characters(const ACEXML_Char* ch, size_t start, size_t length)
{
  if (ch == nullptr)
    return;
  // The parser may hand one text over in several pieces (around CDATA
  // sections, comments or references); the element's text is all of them.
  if (state_ == NAME)
    current_key_.append(ch + start, length);
  else if (state_ == VALUE)
    current_value_.append(ch + start, length);
}

void Site_XML_Handler::endElement(const ACEXML_Char*, const ACEXML_Char* local_name,
                                  const ACEXML_Char*)
{
  switch (state_) {
  // Any end tag in NAME or VALUE returns to PROPERTY, whatever its name.
  case NAME:
  case VALUE:
    state_ = PROPERTY;
    break;
  case PROPERTY:
    if (is(local_name, "property")) {
      // A later property with the same name replaces the earlier one. A property without <name> is
      // stored under the empty key, since the key is cleared after each property.
      kv_[current_key_] = current_value_;
      current_key_.clear();
      current_value_.clear();
      state_ = CONF;
    }
    break;
  case CONF:
    if (is(local_name, "configuration"))
      state_ = ROOT;
    break;
  case ROOT:
    break;
  }
}

void Site_XML_Handler::startElement(const ACEXML_Char*, const ACEXML_Char* local_name,
                                    const ACEXML_Char*, ACEXML_Attributes*)
{
  switch (state_) {
  case ROOT:
    if (is(local_name, "configuration"))
      state_ = CONF;
    break;
  case CONF:
    if (is(local_name, "property"))
      state_ = PROPERTY;
    break;
  case PROPERTY:
    if (is(local_name, "name")) {
      // Clearing on the start tag keeps only this element's pieces; a second <name> in one
      // property replaces the first.
      current_key_.clear();
      state_ = NAME;
    }
    else if (is(local_name, "value")) {
      current_value_.clear();
      state_ = VALUE;
    }
    break;
  // Start tags nested in a name or value do not change the state.
  case NAME:
  case VALUE:
    break;
  }
}

bool Site_XML_Handler::get(const std::string& name, std::string& value) const
{
  auto it = kv_.find(name);
  if (it == kv_.end())
    return false;
  // `value` is written only on a hit; on a miss it keeps what it held.
  value = it->second;
  return true;
}

}  // namespace hadoop
