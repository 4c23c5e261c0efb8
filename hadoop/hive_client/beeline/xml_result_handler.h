#ifndef HADOOP_HIVE_CLIENT_BEELINE_XML_RESULT_HANDLER_H
#define HADOOP_HIVE_CLIENT_BEELINE_XML_RESULT_HANDLER_H

// Readers of beeline's xmlattr output: each result row is an element
// "result" whose attributes are the row's columns. A handler sees the
// attributes of every row in order through handle_attr until it returns
// false; every other element is ignored. The concrete handlers write into
// the caller's variables, given at construction, so they can be passed to
// parse_xml_string as temporaries.

#include <ACEXML/common/Attributes.h>
#include <ACEXML/common/DefaultHandler.h>

#include <string>
#include <vector>

namespace hive {
namespace beeline {

class XML_Result_Handler : public ACEXML_DefaultHandler {
public:
  void startElement(const ACEXML_Char* namespace_uri, const ACEXML_Char* local_name, const ACEXML_Char* qname,
                    ACEXML_Attributes* atts) override;

  // One attribute of a row; true: go on with the next one.
  virtual bool handle_attr(ACEXML_Attributes* atts, size_t index) = 0;
};

// The first column of the last row: the Hive version.
class XML_Ver_Handler : public XML_Result_Handler {
public:
  explicit XML_Ver_Handler(std::string& version) : version_(version) {}
  bool handle_attr(ACEXML_Attributes* atts, size_t index) override;

private:
  std::string& version_;
};

// The first "location" of any row.
class XML_Describe_DB_Handler : public XML_Result_Handler {
public:
  explicit XML_Describe_DB_Handler(std::string& location) : location_(location) {}
  bool handle_attr(ACEXML_Attributes* atts, size_t index) override;

private:
  std::string& location_;
};

// "dump_dir" and "last_repl_id" of REPL DUMP.
class XML_Repl_Dump_Handler : public XML_Result_Handler {
public:
  XML_Repl_Dump_Handler(std::string& dir, std::string& last_repl_id) : dir_(dir), last_repl_id_(last_repl_id) {}
  bool handle_attr(ACEXML_Attributes* atts, size_t index) override;

private:
  std::string& dir_;
  std::string& last_repl_id_;
};

// Column `key` of every row, appended in row order.
class XML_Multiple_Handler : public XML_Result_Handler {
public:
  XML_Multiple_Handler(const char* key, std::vector<std::string>& names) : key_(key), names_(names) {}
  bool handle_attr(ACEXML_Attributes* atts, size_t index) override;

private:
  const char* key_;
  std::vector<std::string>& names_;
};

}  // namespace beeline
}  // namespace hive

#endif
