/*
 * Tests hadoop::Site_XML_Handler, which collects name and value pairs from property elements
 * inside a configuration element. It is driven three ways: by parsing a fixture file, by parsing
 * XML strings, and by calling its startElement, characters and endElement callbacks directly. The
 * tests cover duplicate names, text split across events, entity references and CDATA, incomplete
 * properties, stray elements, and a file that breaks partway through.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hadoop/common/site_xml_handler.h"
#include "lumo/parse_xml.h"
#include "tests/support/log_capture.h"

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;

const std::string fixture = HADOOP_SOURCE_DIR "/tests/hadoop/common/fixtures/hbase-site.xml";

bool parse_text(const std::string& text, hadoop::Site_XML_Handler& handler)
{
  return parse_xml_string(text.c_str(), text.size(), handler, "stm");
}

void expect_props(const hadoop::Site_XML_Handler& handler, const Props& expected)
{
  for (const auto& kv : expected) {
    // The value is preset to "untouched", so a get that returns true without writing shows up as a
    // mismatch.
    std::string value = "untouched";
    EXPECT_TRUE(handler.get(kv.first, value)) << kv.first;
    EXPECT_EQ(value, kv.second) << kv.first;
  }
}

}  // namespace

TEST(SiteXmlHandler, ReadsASiteFile)
{
  test_support::Log_Capture log;
  hadoop::Site_XML_Handler handler;
  ASSERT_TRUE(parse_xml(fixture.c_str(), handler)) << log.text();
  expect_props(handler, {
    // The later of two properties named alike wins.
    {"hbase.security.authentication", "kerberos"},
    // Description and final elements do not disturb the value.
    {"hbase.zookeeper.quorum", "zk1.example.test,zk2.example.test"},
    {"hbase.regionserver.kerberos.principal", "hbase/_HOST@EXAMPLE.TEST"},
    // Text around a reference or a CDATA section comes out whole.
    {"hbase.custom.query", "a=1&b=2"},
    {"zookeeper.znode.parent", "/hbase-unsecure"},
    {"hbase.rootdir", ""},
  });
  std::string value = "untouched";
  // Elements outside configuration and description text do not become keys, and a failed get
  // leaves the caller's value unchanged.
  EXPECT_FALSE(handler.get("outside.configuration", value));
  EXPECT_FALSE(handler.get("The ensemble, comma separated.", value));
  EXPECT_FALSE(handler.get("not.in.the.file", value));
  EXPECT_EQ(value, "untouched");
}

TEST(SiteXmlHandler, TextInSeveralPiecesIsJoined)
{
  // Fed event by event, as a parser may split one text at any point.
  hadoop::Site_XML_Handler handler;
  const char name[] = "xxfs.defaultFS";
  const char value[] = "hdfs://nn1.example.test:8020";
  handler.startElement("", "configuration", "configuration", nullptr);
  handler.startElement("", "property", "property", nullptr);
  handler.startElement("", "name", "name", nullptr);
  // The name array starts with "xx", which is skipped. Offset 2, length 3 gives "fs."; offset 5,
  // length sizeof name - 6 = 15 - 6 = 9 gives "defaultFS".
  handler.characters(name, 2, 3);
  handler.characters(name, 5, sizeof name - 6);
  // The test expects a null piece to add nothing to the name.
  handler.characters(nullptr, 0, 4);
  handler.endElement("", "name", "name");
  handler.startElement("", "value", "value", nullptr);
  handler.characters(value, 0, 7);
  handler.characters(value, 7, sizeof value - 8);
  handler.endElement("", "value", "value");
  handler.endElement("", "property", "property");
  handler.endElement("", "configuration", "configuration");
  expect_props(handler, {{"fs.defaultFS", "hdfs://nn1.example.test:8020"}});
}

TEST(SiteXmlHandler, EntityReferencesInsideAValue)
{
  hadoop::Site_XML_Handler handler;
  ASSERT_TRUE(parse_text(
    "<configuration><property><name>q&amp;a</name>"
    "<value>x &amp; y &lt;z&gt; &#38;<![CDATA[ & w]]> end</value></property></configuration>",
    handler));
  // Entity references, a character reference and a CDATA section join with the text around them
  // into one value.
  expect_props(handler, {{"q&a", "x & y <z> & & w end"}});
}

TEST(SiteXmlHandler, IncompletePropertiesAndStrayElements)
{
  hadoop::Site_XML_Handler handler;
  ASSERT_TRUE(parse_text(
    "<configuration>"
    "<property><value>no name</value></property>"
    "<property><name>no.value</name></property>"
    "<name>stray</name><value>stray</value>"
    "</configuration>",
    handler));
  // A property with no name is stored under the empty key, and one with no value gets an empty
  // value. Name and value elements outside a property are ignored.
  expect_props(handler, {{"", "no name"}, {"no.value", ""}});
  std::string value;
  EXPECT_FALSE(handler.get("stray", value));
}

TEST(SiteXmlHandler, MalformedFileKeepsThePropertiesBeforeTheBreak)
{
  test_support::Log_Capture log;
  hadoop::Site_XML_Handler handler;
  EXPECT_FALSE(parse_text(
    "<configuration><property><name>a</name><value>1</value></property>"
    "<property><name>b</name><value>2</value>",
    handler));
  // A truncated document makes parsing return false and log an error. Only properties whose
  // closing tag was reached are kept, so the unclosed "b" is absent.
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to parse XML ")) << log.text();
  expect_props(handler, {{"a", "1"}});
  std::string value;
  EXPECT_FALSE(handler.get("b", value));
}
