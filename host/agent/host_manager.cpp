/*
 * Holds this host's credentials and identity in one process-wide object whose getters and setters
 * all take the same mutex; setters turn a null argument into an empty value. The
 * local-authentication proof is read from its file on each request, and the RSA key file is read
 * outside the lock and swapped in only once read.
 */
#include "host/agent/host_manager.h"

#include <ace/Log_Msg.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "host/util/private_file.h"

namespace {

bool is_loopback(const char* host)
{
  return std::strcmp(host, "localhost") == 0 || std::strncmp(host, "127.", 4) == 0 || std::strcmp(host, "::1") == 0
         || std::strcmp(host, "[::1]") == 0;
}

}  // namespace

Host_Manager* Host_Manager::instance()
{
  // Constructed on first call and shared by every caller.
  static Host_Manager manager;
  return &manager;
}

const char* Host_Manager::access_key() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return access_key_.c_str();
}

void Host_Manager::access_key(const char* key)
{
  std::lock_guard<std::mutex> lock(mutex_);
  access_key_ = key != nullptr ? key : "";
}

std::size_t Host_Manager::access_key_size() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return access_key_.size();
}

const char* Host_Manager::node_access_key() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return node_access_key_.c_str();
}

void Host_Manager::node_access_key(const char* key)
{
  std::lock_guard<std::mutex> lock(mutex_);
  node_access_key_ = key != nullptr ? key : "";
}

bool Host_Manager::on_backupd() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return on_backupd_;
}

void Host_Manager::on_backupd(bool on)
{
  std::lock_guard<std::mutex> lock(mutex_);
  on_backupd_ = on;
}

const char* Host_Manager::rsa_prvkey() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return rsa_prvkey_.c_str();
}

std::size_t Host_Manager::rsa_prvkey_size() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return rsa_prvkey_.size();
}

void Host_Manager::rsa_prvkey(const char* pem, std::size_t len)
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (pem == nullptr)
    rsa_prvkey_.clear();
  else
    rsa_prvkey_.assign(pem, len);
}

bool Host_Manager::load_rsa_prvkey(const std::string& path)
{
  // Read into a local string first, so a refused or unreadable file leaves the current key
  // untouched and no lock is held during file I/O.
  secure_string pem;
  if (!read_private_file(path, "RSA private key", pem))
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  rsa_prvkey_.swap(pem);
  return true;
}

const char* Host_Manager::name() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return name_.c_str();
}

void Host_Manager::name(const char* name)
{
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name != nullptr ? name : "";
}

void Host_Manager::local_auth_file(const char* path)
{
  std::lock_guard<std::mutex> lock(mutex_);
  local_auth_file_ = path != nullptr ? path : "";
}

bool Host_Manager::get_challenge_result(const char* host, ACE_UINT16 /*port*/, bool /*ssl*/,
                                        std::string& result) const
{
  // The path is copied under the lock, and the lock is released before the file is opened.
  std::string file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    file = local_auth_file_;
  }
  // Port and ssl are not consulted; only the host name decides whether the proof may be offered.
  if (host == nullptr || !is_loopback(host)) {
    ACE_ERROR((LM_ERROR, "%N:%l Local authentication is only offered to a backup server on this host.\n"));
    return false;
  }
  if (file.empty()) {
    ACE_ERROR((LM_ERROR, "%N:%l No local authentication file is configured.\n"));
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string proof;
  if (in)
    proof.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Trailing line ends are stripped: "abc\r\n" becomes "abc". A file that cannot be opened, is
  // empty or holds only line ends yields an empty proof and fails.
  while (!proof.empty() && (proof.back() == '\n' || proof.back() == '\r'))
    proof.pop_back();
  if (proof.empty()) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to read the local authentication file '%s'.\n", file.c_str()));
    return false;
  }
  // `result` changes only on success.
  result.swap(proof);
  return true;
}

void Host_Manager::reset()
{
  std::lock_guard<std::mutex> lock(mutex_);
  access_key_.clear();
  node_access_key_.clear();
  rsa_prvkey_.clear();
  on_backupd_ = false;
  name_.clear();
  local_auth_file_.clear();
}
