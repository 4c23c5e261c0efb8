#include "testing/backup_server/backup_server_peer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>

#include "host/json/json_text.h"

#ifndef BACKUP_SERVER_DIR
#error "BACKUP_SERVER_DIR must name testing/backup_server"
#endif

namespace test_peers {

namespace {

// Each of the 16 bytes becomes two lowercase hex digits, high nibble first (0x3f gives "3f"), so
// the token is 32 characters.
std::string random_token()
{
  unsigned char bytes[16] = {};
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t n = ::read(fd, bytes, sizeof bytes);
    (void)n;
    ::close(fd);
  }
  static const char hex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) {
    t += hex[b >> 4];
    t += hex[b & 15];
  }
  return t;
}

// The separator goes only between items, so an empty list gives an empty string.
std::string join(const std::vector<std::string>& items, char sep)
{
  std::string out;
  for (const auto& s : items) {
    if (!out.empty())
      out += sep;
    out += s;
  }
  return out;
}

// libcurl write callback. It reports the whole chunk as taken even when no answer string was
// given, because returning less would make curl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out)
{
  if (out != nullptr)
    static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Dumps the text as a JSON string literal, so quotes or backslashes in a directory name still give
// valid JSON bodies.
std::string quoted(const std::string& text)
{
  return JSON_Dump(json_spirit::Value(text), false).str();
}

// Starts empty, so a key that object_get does not fill reads as an empty string.
std::string text_member(const json_spirit::Object& o, const char* key)
{
  std::string s;
  json_spirit::object_get(o, key, s);
  return s;
}

}  // namespace

bool Backup_Server_Peer::start(const Options& o)
{
  // Stopping first means a second start discards the old process and its work directory.
  stop();
  error_.clear();
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                        "/backup_server_peer.XXXXXX";
  // mkdtemp rewrites its template in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    error_ = "cannot make a work directory";
    return false;
  }
  work_dir_ = buf.data();
  // The default files directory lies inside the work directory and goes with it on stop; a
  // caller-given one is left alone.
  files_dir_ = o.files_dir.empty() ? work_dir_ + "/files" : o.files_dir;
  token_ = random_token();

  // Port 0 lets the server pick a free port, which it announces as a "PORT N" line.
  std::vector<std::string> argv = {"/usr/bin/python3", BACKUP_SERVER_DIR "/backup_server.py", "--port", "0",
                                   "--work", work_dir_, "--files", files_dir_};
  if (!o.host_public_key.empty())
    argv.insert(argv.end(), {"--host-public-key", o.host_public_key});
  if (!o.records_file.empty())
    argv.insert(argv.end(), {"--records", o.records_file});
  if (!o.cert.empty())
    argv.insert(argv.end(), {"--cert", o.cert, "--key", o.key});
  // Keys travel in the environment, never on a command line.
  std::vector<std::string> env = {"BACKUP_SERVER_ACCESS_KEYS=" + join(o.access_keys, ','),
                                  "BACKUP_SERVER_LOCAL_AUTH=" + o.local_auth_proof,
                                  "BACKUP_SERVER_CONTROL_TOKEN=" + token_};
  if (!process_.start(argv, env, work_dir_ + "/stderr.log")) {
    error_ = "cannot start backup_server.py";
    return false;
  }
  std::string line;
  // On a missing or malformed first line, the stderr log is read into the error before `stop`
  // deletes the work directory that holds it.
  if (!process_.read_line(line, 15000) || line.compare(0, 5, "PORT ") != 0) {
    std::ifstream err(work_dir_ + "/stderr.log");
    error_ = "backup_server.py did not report its port (got '" + line + "'): " +
             std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    stop();
    return false;
  }
  // Reads the number after the five-character prefix, e.g. "PORT 40123" gives 40123.
  port_ = static_cast<unsigned short>(std::atoi(line.c_str() + 5));
  return true;
}

void Backup_Server_Peer::stop()
{
  process_.stop();
  port_ = 0;
  // Clearing the path makes a later stop skip the removal; removal errors land in `ec` and are
  // ignored.
  if (!work_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(work_dir_, ec);
    work_dir_.clear();
  }
}

bool Backup_Server_Peer::put_file(const std::string& name, const std::string& content)
{
  std::filesystem::create_directories(files_dir_);
  std::string const path = files_dir_ + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  // True only when both the write and the chmod to 0600 succeed.
  return out.good() && ::chmod(path.c_str(), 0600) == 0;
}

bool Backup_Server_Peer::control(const char* method, const std::string& path, const std::string& body,
                                 std::string* answer)
{
  static std::once_flag once;
  // curl's global setup runs once per process, whichever thread calls first.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* c = curl_easy_init();
  if (c == nullptr)
    return false;
  std::string const url = "http://127.0.0.1:" + std::to_string(port_) + path;
  std::string const token = "X-Control-Token: " + token_;
  curl_slist* headers = curl_slist_append(nullptr, token.c_str());
  headers = curl_slist_append(headers, "Content-Type: application/json");
  // An empty "Expect:" header keeps curl from waiting for a 100-continue reply before sending the
  // body.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its 30-second timeout, which matters in threaded test
  // processes.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  // The body is sent for every method, including GET and DELETE with an empty body.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, answer);
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  // Status stays 0 when no response arrived.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  // Only a completed transfer answered with 200 counts as success; `answer` may still hold text
  // from a failed reply.
  if (rc != CURLE_OK || status != 200) {
    error_ = std::string("control ") + method + " " + path + " failed: " +
             (rc != CURLE_OK ? curl_easy_strerror(rc) : "HTTP " + std::to_string(status));
    return false;
  }
  return true;
}

bool Backup_Server_Peer::fail(const std::string& key, int times, int status)
{
  // times 2 and status 503 give the body {"times": 2, "status": 503}.
  return control("PUT", "/_control/faults/" + key,
                 "{\"times\": " + std::to_string(times) + ", \"status\": " + std::to_string(status) + "}");
}

bool Backup_Server_Peer::clear_faults()
{
  return control("DELETE", "/_control/faults", "");
}

bool Backup_Server_Peer::put_record(const std::string& type, const std::string& uuid, const std::string& json)
{
  return control("PUT", "/_control/records/" + type + "/" + uuid, json);
}

bool Backup_Server_Peer::delete_record(const std::string& type, const std::string& uuid)
{
  return control("DELETE", "/_control/records/" + type + "/" + uuid, "");
}

bool Backup_Server_Peer::put_instances(const std::string& resource_uuid, const std::string& json_array)
{
  return control("PUT", "/_control/instances/" + resource_uuid, json_array);
}

bool Backup_Server_Peer::put_pool(const std::string& uuid, const std::string& dir, const std::string& scheme)
{
  return control("PUT", "/_control/pools/" + uuid, "{\"dir\": " + quoted(dir) + ", \"scheme\": " + quoted(scheme) + "}");
}

bool Backup_Server_Peer::put_minor_resource(const std::string& id, const std::string& json)
{
  return control("PUT", "/_control/minor/" + id, json);
}

bool Backup_Server_Peer::set_reply(const std::string& path, const std::string& json_body, int times)
{
  // `json_body` is pasted in unquoted, so it must already be valid JSON text.
  return control("PUT", "/_control/replies/" + path,
                 "{\"body\": " + json_body + ", \"times\": " + std::to_string(times) + "}");
}

bool Backup_Server_Peer::set_merging(const std::string& pool_uuid, const std::string& minor_resource_id, int times)
{
  return control("PUT", "/_control/merging",
                 "{\"pool_uuid\": " + quoted(pool_uuid) + ", \"minor_resource_id\": " + quoted(minor_resource_id) +
                     ", \"times\": " + std::to_string(times) + "}");
}

bool Backup_Server_Peer::set_backup_set_state(const std::string& uuid, const std::string& json_array)
{
  // The array text is inserted as it is, so the caller supplies valid JSON.
  return control("PUT", "/_control/catalog/state/" + uuid, "{\"state\": " + json_array + "}");
}

bool Backup_Server_Peer::set_backup_set_files(const std::string& uuid, const std::string& json_array)
{
  return control("PUT", "/_control/catalog/files/" + uuid, "{\"files\": " + json_array + "}");
}

json_spirit::Value Backup_Server_Peer::state()
{
  std::string text;
  json_spirit::Value v;
  // A failed request and text that does not parse both give a null Value.
  if (!control("GET", "/_state", "", &text) || !loads_json(text, v))
    return json_spirit::Value();
  return v;
}

bool Backup_Server_Peer::clear_requests()
{
  return control("POST", "/_control/log/clear", "");
}

std::string Backup_Server_Peer::request_log() const
{
  std::ifstream in(work_dir_ + "/requests.log");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Backup_Server_Peer::Request_Record> Backup_Server_Peer::requests() const
{
  std::vector<Request_Record> out;
  std::istringstream lines(request_log());
  std::string line;
  // The log holds one JSON object per line; lines that do not parse or are not objects are
  // skipped.
  while (std::getline(lines, line)) {
    json_spirit::Value v;
    if (!loads_json(line, v) || v.type() != json_spirit::obj_type)
      continue;
    const json_spirit::Object& o = v.get_obj();
    Request_Record r;
    r.method = text_member(o, "method");
    r.target = text_member(o, "target");
    r.path = text_member(o, "path");
    r.auth = text_member(o, "auth");
    r.file = text_member(o, "file");
    r.rpc_method = text_member(o, "rpc_method");
    r.error = text_member(o, "error");
    // A missing status leaves the record's default of 0.
    json_spirit::object_get(o, "status", r.status);
    r.line = line;
    out.push_back(std::move(r));
  }
  return out;
}

const char* const SHARED_PEER_ACCESS_KEY = "shared-peer-access-key";

Backup_Server_Peer* shared_backup_server_peer(std::string* error)
{
  static std::mutex mutex;
  static std::unique_ptr<Backup_Server_Peer> peer;
  static std::string start_error;
  std::lock_guard<std::mutex> guard(mutex);
  // Start is attempted at most once: after a failure the stored reason blocks retries, and every
  // later call returns null with that reason.
  if (!peer && start_error.empty()) {
    auto started = std::make_unique<Backup_Server_Peer>();
    Backup_Server_Peer::Options o;
    o.access_keys = {SHARED_PEER_ACCESS_KEY};
    if (started->start(o))
      peer = std::move(started);
    else
      start_error = started->error();
  }
  if (!peer && error != nullptr)
    *error = start_error;
  return peer.get();
}

// Makes a 2048-bit RSA private key, restricts it to mode 0600, then derives the public key; each
// step runs only when the previous one returned 0.
bool Test_RSA_Key_Pair::make(const std::string& dir, std::string& error, const std::string& name)
{
  private_key = dir + "/" + name + ".key";
  public_key = dir + "/" + name + ".pub";
  std::string output;
  int rc = run_command({"/usr/bin/openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                        "-out", private_key},
                       {}, &output, 60000);
  if (rc == 0)
    rc = ::chmod(private_key.c_str(), 0600) == 0 ? 0 : -1;
  if (rc == 0)
    rc = run_command({"/usr/bin/openssl", "pkey", "-in", private_key, "-pubout", "-out", public_key}, {}, &output,
                     60000);
  if (rc != 0) {
    error = "openssl failed to make an RSA key pair (" + std::to_string(rc) + "): " + output;
    return false;
  }
  return true;
}

}  // namespace test_peers
