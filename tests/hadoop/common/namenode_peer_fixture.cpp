/*
 * Builds a fake HDFS cluster on localhost, serves its NameNodes through a NameNode HTTP peer over
 * plain HTTP, TLS or SPNEGO, and derives the JSON records and Cluster_Info that the module under
 * test reads. The constructor prepares the chosen transport before it creates the peer. TLS makes
 * test certificates and installs their CA as the process's default trust. SPNEGO starts a KDC,
 * saves the Kerberos environment and fills extended_attrs_. namenode, record and cluster_info all
 * build from the same uuid_, transport_, extended_attrs_ and peer ports, so they agree with each
 * other. The destructor stops the peer before it restores the saved TLS defaults.
 */
#include "tests/hadoop/common/namenode_peer_fixture.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "host/http/http_file_uri_map.h"
#include "host/util/product_root.h"

namespace namenode_test {

namespace {

// The URI at which the shared upload directory is bound in the process-wide HTTP file map.
const char* const UPLOAD_URI = "/v5/hadoop/upload_file";

std::string next_uuid()
{
  // The process id plus an atomic counter keeps uuids distinct across fixtures and processes. For
  // example, the third fixture in process 4242 gets "nnpeer-4242-2", so each fixture has its own
  // cache path and keytab name.
  static std::atomic<int> counter{0};
  return "nnpeer-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The directory this process's "backup server" keeps uploads in.
const std::string& upload_dir()
{
  // Function-local statics create the directory and bind it once per process, on the first call,
  // so every fixture shares one upload directory; later calls only return the path.
  static test_support::Temp_Dir dir;
  static bool const bound =
    HTTP_File_URI_Map::instance()->bind(UPLOAD_URI, std::make_unique<HTTP_File_URI_Entry>(dir.path()));
  (void)bound;
  return dir.path();
}

void copy_file(const std::string& from, const std::string& to)
{
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  // Checked after the copy, so a source that cannot be opened or a target that cannot be written
  // both throw.
  if (!in || !out)
    throw std::runtime_error("cannot copy " + from + " to " + to);
}

fakehdfs::Fake_Cluster::Options on_localhost(int namenodes)
{
  fakehdfs::Fake_Cluster::Options o;
  o.namenodes = namenodes;
  // One "localhost" host per NameNode; for example, 2 gives hosts {"localhost", "localhost"}.
  o.hosts.assign(static_cast<std::size_t>(namenodes), "localhost");
  return o;
}

}  // namespace

const char* transport_name(Transport t)
{
  switch (t) {
  case Transport::PLAIN: return "plain";
  case Transport::TLS: return "tls";
  case Transport::SPNEGO: return "spnego";
  }
  // Reached only for values outside the three enumerators.
  return "?";
}

// Members are built in header declaration order, so saved_tls_ captures the TLS defaults before
// the body replaces them. kdc_, env_ and extended_attrs_ stay empty unless SPNEGO is chosen.
NameNode_Peer_Cluster::NameNode_Peer_Cluster(int namenodes, Transport transport)
  : uuid_(next_uuid()),
    transport_(transport),
    temp_(new test_support::Temp_Dir),
    saved_tls_(HTTP_TLS_Options::defaults()),
    cluster_(new fakehdfs::Fake_Cluster(on_localhost(namenodes)))
{
  fakehdfs::Namenode_Http_Peer::Options o;
  if (transport == Transport::TLS) {
    test_peers::Test_Certificates certs;
    std::string error;
    // The certificates are written into this fixture's temporary directory, which lives as long as
    // the fixture.
    if (!certs.make(temp_->path(), error))
      throw std::runtime_error(error);
    o.cert_file = certs.cert;
    o.key_file = certs.key;
    HTTP_TLS_Options trust;
    trust.ca_file = certs.ca;
    // This changes the default trust for every HTTP client in the process until the destructor
    // puts saved_tls_ back.
    HTTP_TLS_Options::set_defaults(trust);
  } else if (transport == Transport::SPNEGO) {
    // The KDC must run before the peer options are finished, because the auth plugin is given the
    // path of the KDC's HTTP keytab.
    start_kdc();
    o.auth_plugin = HADOOP_SOURCE_DIR "/testing/kdc/namenode_spnego_auth.py";
    o.auth_args = {kdc_->path("http.keytab")};
  }
  http_.reset(new fakehdfs::Namenode_Http_Peer(*cluster_, o));
}

NameNode_Peer_Cluster::~NameNode_Peer_Cluster()
{
  http_.reset();
  // Runs after the peer is gone, so the peer never sees the restored defaults.
  HTTP_TLS_Options::set_defaults(saved_tls_);
}

void NameNode_Peer_Cluster::start_kdc()
{
  kdc_.reset(new test_peers::KDC_Fixture);
  // Any failure in starting the KDC or adding either principal throws with the KDC's own error
  // text.
  if (!kdc_->start() || !kdc_->add_principal("hdfs", kdc_->path("hdfs.keytab")) ||
      !kdc_->add_principal("HTTP/localhost", kdc_->path("http.keytab")))
    throw std::runtime_error("KDC: " + kdc_->error());
  // The module points these at its own files; the test puts them back.
  for (const char* name : {"KRB5_CONFIG", "KRB5_CLIENT_KTNAME", "KRB5CCNAME", "KRB5RCACHETYPE"})
    env_.emplace_back(new test_support::Scoped_Env(name, getenv(name)));
  env_.emplace_back(new test_support::Scoped_Env("COMPONENT", "backupd"));
  kdc_->use_in_this_process();  // the peer's acceptor reads this realm

  // The keytab is referenced in extended_attrs_ by file name only; its bytes sit in the shared
  // upload directory under the uuid-based name.
  std::string const keytab = uuid_ + ".keytab";
  copy_file(kdc_->path("hdfs.keytab"), upload_dir() + "/" + keytab);
  std::string const kdc_address = "127.0.0.1:" + std::to_string(kdc_->port());
  json_spirit::Object realm{{"name", kdc_->realm()}, {"kdc", kdc_address}, {"admin_server", kdc_address}};
  json_spirit::Object kerberos{{"realm", realm},
                               {"keytab", keytab},
                               {"hdfs_rest_api_principal", "hdfs"},
                               {"hdfs_rpc_api_principal", "hdfs"}};
  // Set only here, so it remains an empty object for PLAIN and TLS.
  extended_attrs_ = json_spirit::Object{{"kerberos", kerberos}};
}

json_spirit::Object NameNode_Peer_Cluster::namenode(const std::string& id) const
{
  // auth is "kerberos" only for SPNEGO, and hdfs_rest_api_ssl is true only for TLS.
  return json_spirit::Object{{"uuid", id + "-uuid"},
                             {"auth", transport_ == Transport::SPNEGO ? "kerberos" : "simple"},
                             {"hdfs_host", http_->endpoint(id).host},
                             {"hdfs_rpc_api_port", cluster_->namenode(id).rpc_port},
                             {"hdfs_rest_api_port", http_->port(id)},
                             {"hdfs_rest_api_ssl", transport_ == Transport::TLS},
                             {"hdfs_user", "hdfs"},
                             {"extended_attrs", extended_attrs_}};
}

json_spirit::Object NameNode_Peer_Cluster::record() const
{
  json_spirit::Array namenodes;
  // The list follows the order that cluster_->namenodes() returns.
  for (const auto& nn : cluster_->namenodes())
    namenodes.push_back(namenode(nn.id));
  return json_spirit::Object{{"uuid", uuid_}, {"namenodes", namenodes}};
}

Cluster_Info NameNode_Peer_Cluster::cluster_info(const std::string& id) const
{
  Cluster_Info info;
  info.uuid = uuid_;
  info.namenode_uuid = id + "-uuid";
  info.hdfs_user = "hdfs";
  info.auth = transport_ == Transport::SPNEGO ? "kerberos" : "simple";
  info.extended_attrs = extended_attrs_;
  info.act_hdfs_host = http_->endpoint(id).host;
  // The act_* fields describe `id`. The ports are narrowed to 16 bits with static_cast.
  info.act_hdfs_rpc_api_port = static_cast<std::uint16_t>(cluster_->namenode(id).rpc_port);
  info.act_hdfs_rest_api_port = static_cast<std::uint16_t>(http_->port(id));
  info.act_hdfs_rest_api_ssl = transport_ == Transport::TLS;
  // Each NameNode's JSON record is run through Cluster_Host_Info::extract, so the list matches
  // what record() writes.
  for (const auto& nn : cluster_->namenodes()) {
    Cluster_Host_Info host;
    host.extract(namenode(nn.id));
    info.namenodes.push_back(host);
  }
  return info;
}

std::string NameNode_Peer_Cluster::cache_path() const
{
  // The path is built from the fixture's uuid and passed through map_product_root.
  return map_product_root("/var/cache/kelvora/vantrel3/hadoop/" + uuid_ + "/latest_active_nn");
}

std::vector<std::string> NameNode_Peer_Cluster::jmx_asked() const
{
  std::vector<std::string> asked;
  for (const auto& r : http_->requests()) {
    // Only the exact path "/jmx" counts. Repeated requests to the same NameNode appear once per
    // request.
    if (r.path == "/jmx")
      asked.push_back(r.nn);
  }
  return asked;
}

}  // namespace namenode_test
