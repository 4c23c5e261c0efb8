/*
 * Builds the HBase lister a listing asks for from the settings in $HBASE_HOME/conf/hbase-site.xml.
 * The parsed site decides between the shell client and a ZooKeeper client, and for the latter it
 * supplies the quorum and the parent node. The site handler is filled once by parse_xml and only
 * queried afterwards.
 */
#include "hadoop/hbase_client/lister_factory.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <regex>

#include "hadoop/common/site_xml_handler.h"
#include "hadoop/hbase_client/shell_client.h"
#include "hadoop/hbase_client/zk_lister.h"
#include "host/process/text_process_handler.h"
#include "host/util/env.h"
#include "lumo/natoi.h"
#include "lumo/parse_xml.h"
#include "lumo/path.h"

namespace hbase {

namespace {

// Compiled on first use, not when the module is loaded: every servant call
// loads it, and few read a ZooKeeper quorum.
const std::regex& re_quorum()
{
  static const std::regex re(R"((\d{1,3}(?:\.\d{1,3}){3}|localhost):(\d+))", std::regex::ECMAScript);
  return re;
}

std::vector<ACE_INET_Addr> quorum_addresses(const std::string& quorum)
{
  std::vector<ACE_INET_Addr> addrs;
  for (std::sregex_iterator it(quorum.begin(), quorum.end(), re_quorum()), end; it != end; ++it) {
    std::string const host = (*it)[1];
    std::string const port_text = (*it)[2];
    // errno is cleared so the test below tells a real 65535 from an overflowing port; port 0 is
    // skipped as well.
    errno = 0;
    auto const port = natoi<std::uint16_t>(port_text.begin(), port_text.end());
    if (port == 0 || (port == std::numeric_limits<std::uint16_t>::max() && errno == ERANGE))
      continue;
    ACE_INET_Addr addr;
    // An address that ACE cannot set is left out rather than failing the whole quorum.
    if (addr.set(port, host == "localhost" ? "127.0.0.1" : host.c_str()) == 0)
      addrs.push_back(addr);
  }
  return addrs;
}

std::unique_ptr<Lister> create_zk(const hadoop::Site_XML_Handler& site)
{
  std::string quorum;
  if (!site.get("hbase.zookeeper.quorum", quorum)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get zookeeper quorum.\n")));
    return nullptr;
  }
  std::vector<ACE_INET_Addr> addrs = quorum_addresses(quorum);
  if (addrs.empty()) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("There is no available ZooKeeper host.\n")));
    return nullptr;
  }
  std::string parent = "/hbase";
  // get leaves parent as "/hbase" when the site has no such property.
  site.get("zookeeper.znode.parent", parent);
  using std::chrono::seconds;
  return std::unique_ptr<Lister>(new (std::nothrow) ZK_Client(std::move(addrs), std::move(parent), nullptr,
                                                              seconds(1), seconds(10), seconds(30), 3));
}

}  // namespace

std::unique_ptr<Lister> Lister_Factory::create(const Info& info, Type type)
{
  hadoop::Site_XML_Handler site;
  std::string const site_path = lumo::Path_T<char>(get_env_r("HBASE_HOME"), "conf/hbase-site.xml", '/', false).str();
  if (!parse_xml(site_path.c_str(), site)) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse hbase-site.xml.\n")));
    return nullptr;
  }
  std::string auth;
  // A missing setting is logged but not fatal: auth stays empty and is handled like "simple".
  if (!site.get("hbase.security.authentication", auth))
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to get authentication type.\n")));
  if (auth == "kerberos")
    type = SHELL;
  else if (!auth.empty() && auth != "simple") {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Unsupported authentication type: %s.\n"), auth.c_str()));
    return nullptr;
  }
  switch (type) {
  case SHELL:
    return shell::make_servant_client(info, Text_Process_Handler::TPHF_LOG_CMD);
  case ZK:
    return create_zk(site);
  }
  // Reached only for a type that is neither SHELL nor ZK.
  ACE_ERROR((LM_ERROR, ACE_TEXT("Unexpected lister type %d.\n"), static_cast<int>(type)));
  return nullptr;
}

}  // namespace hbase
