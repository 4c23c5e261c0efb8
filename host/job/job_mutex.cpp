#include "host/job/job_mutex.h"

#include <ace/Guard_T.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>

#include "host/conf/path_conf.h"
#include "host/util/mkdir_p.h"

namespace {

// Longest encoded key used as it is; longer ones are hashed (a file name
// may have 255 bytes, and the suffix needs some).
const std::size_t MAX_PLAIN_NAME = 200;

bool is_plain_byte(unsigned char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// FNV-1a, 64 bits: the same in every build, unlike std::hash, so agents of
// any build on the machine name the same file for a key.
std::uint64_t stable_hash(const std::string& key)
{
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string Job_Mutex::lock_file_name(const std::string& key)
{
  std::string name;
  for (unsigned char c : key) {
    if (is_plain_byte(c)) {
      name.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      name += hex;
    }
  }
  if (name.size() > MAX_PLAIN_NAME) {
    // The length keeps keys of one hash apart as well.
    char hashed[64];
    std::snprintf(hashed, sizeof hashed, "%%hash-%016llx-%zu", static_cast<unsigned long long>(stable_hash(key)),
                  key.size());
    name = hashed;
  }
  return "minor-" + name + ".lock";
}

Job_Mutex::Job_Mutex(const std::string& key)
  : lock_dir_(Path_Conf("/var/opt/kelvora/vantrel3", "locks", false, nullptr, 0700).str()),
    lock_file_(lock_dir_ + "/" + lock_file_name(key))
{
}

Job_Mutex& Job_Mutex::get(const std::string& key)
{
  static ACE_Thread_Mutex table_lock;
  static std::map<std::string, std::unique_ptr<Job_Mutex>> table;
  ACE_Guard<ACE_Thread_Mutex> guard(table_lock);
  std::unique_ptr<Job_Mutex>& slot = table[key];
  if (slot == nullptr)
    slot.reset(new Job_Mutex(key));
  return *slot;
}

int Job_Mutex::tryacquire()
{
  if (in_process_.tryacquire() != 0) {
    errno = EBUSY;
    return -1;
  }
  // Made on each attempt, as it may have been removed since; when it
  // cannot be, the open below says why.
  mkdir_p(lock_dir_, 0700);
  if (across_processes_.tryacquire(lock_file_) == 0)
    return 0;
  int const why = errno == EWOULDBLOCK ? EBUSY : errno;
  in_process_.release();
  errno = why;
  return -1;
}

void Job_Mutex::release()
{
  across_processes_.release();
  in_process_.release();
}
