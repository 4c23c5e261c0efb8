#ifndef HADOOP_COMMON_SITE_XML_HANDLER_H
#define HADOOP_COMMON_SITE_XML_HANDLER_H

// Reads a Hadoop site configuration file (core-site.xml, hive-site.xml,
// hbase-site.xml: a "configuration" of "property" elements, each with a
// "name" and a "value") into a map from property name to value. Feed it to
// parse_xml (lumo/parse_xml.h), then query it with get.

#include <ACEXML/common/DefaultHandler.h>

#include <map>
#include <string>

namespace hadoop {

class Site_XML_Handler : public ACEXML_DefaultHandler {
public:
  enum State { ROOT = 0, CONF = 1, PROPERTY = 2, NAME = 3, VALUE = 4 };

  Site_XML_Handler();
  ~Site_XML_Handler() override;

  void characters(const ACEXML_Char* ch, size_t start, size_t length) override;
  void endElement(const ACEXML_Char* namespace_uri, const ACEXML_Char* local_name,
                  const ACEXML_Char* qname) override;
  void startElement(const ACEXML_Char* namespace_uri, const ACEXML_Char* local_name,
                    const ACEXML_Char* qname, ACEXML_Attributes* atts) override;

  // True and the value when the property was read; false with `value`
  // untouched otherwise.
  bool get(const std::string& name, std::string& value) const;

private:
  std::map<std::string, std::string> kv_;
  std::string current_key_;
  std::string current_value_;
  State state_;
};

}  // namespace hadoop

#endif
