/*
 * Builds test files with reproducible content and describes a tree as a map from relative path to
 * text, so two trees compare in one map comparison. walk lists a directory fully before recursing,
 * describes each entry from lstat and hashes regular files with XXH3-64. tree_bytes reads the
 * sizes back out of those descriptions.
 */
#include "testing/localfs/tree_tools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include <cstdio>
#include <vector>

namespace localfs {

namespace {

std::string file_hash(const std::string& path)
{
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened gets this text in place of a hash, so the trees still compare; a
  // read error ends hashing early.
  if (fd < 0)
    return "unreadable";
  XXH3_state_t* st = XXH3_createState();
  XXH3_64bits_reset(st);
  std::vector<char> buf(1 << 16);
  ssize_t n;
  while ((n = ::read(fd, buf.data(), buf.size())) > 0)
    XXH3_64bits_update(st, buf.data(), static_cast<std::size_t>(n));
  ::close(fd);
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(XXH3_64bits_digest(st)));
  XXH3_freeState(st);
  return text;
}

void walk(const std::string& root, const std::string& rel, bool times,
          std::map<std::string, std::string>& out)
{
  std::string dir = rel.empty() ? root : root + "/" + rel;
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be opened adds no entries.
  if (d == nullptr)
    return;
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : names) {
    std::string r = rel.empty() ? name : rel + "/" + name;
    std::string path = root + "/" + r;
    struct stat st;
    // An entry gone since the listing is left out.
    if (::lstat(path.c_str(), &st) != 0)
      continue;
    char head[96];
    std::snprintf(head, sizeof head, "%c %04o", S_ISDIR(st.st_mode) ? 'D' : S_ISLNK(st.st_mode) ? 'L' : 'F',
                  static_cast<unsigned>(st.st_mode & 07777));
    std::string desc = head;
    // A link's description replaces the kind and permission bits with its target; n <= 0 gives an
    // empty target.
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      desc = "L -> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
      desc += " " + std::to_string(st.st_size) + " " + file_hash(path);
    }
    // Links never carry a time.
    if (times && !S_ISLNK(st.st_mode))
      desc += " t" + std::to_string(st.st_mtime);
    out[r] = desc;
    if (S_ISDIR(st.st_mode))
      walk(root, r, times, out);
  }
}

}  // namespace

bool write_file(const std::string& path, std::uint64_t size, std::uint32_t seed)
{
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  std::vector<char> buf(1 << 16);
  std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
  std::uint64_t written = 0;
  bool ok = true;
  while (ok && written < size) {
    std::size_t n = size - written < buf.size() ? static_cast<std::size_t>(size - written) : buf.size();
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t pos = written + i;
      // Bytes alternate in 4096-byte stretches by absolute position: even stretches repeat the
      // 21-character text, odd ones take the next xorshift byte. Example: pos 100 is in stretch 0
      // and gets text[100 % 21 = 16]; pos 5000 is in stretch 1 and is pseudo-random. The state
      // advances only on random bytes, so the output depends on seed and size alone.
      if ((pos / 4096) % 2 == 0) {
        buf[i] = "backup set test data "[pos % 21];
      } else {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        buf[i] = static_cast<char>(x);
      }
    }
    // A failed or short write ends the loop, and close still runs.
    ok = ::write(fd, buf.data(), n) == static_cast<ssize_t>(n);
    written += n;
  }
  return ::close(fd) == 0 && ok;
}

std::map<std::string, std::string> describe_tree(const std::string& root, bool times)
{
  std::map<std::string, std::string> out;
  walk(root, "", times, out);
  return out;
}

std::uint64_t tree_bytes(const std::string& root)
{
  std::uint64_t total = 0;
  for (const auto& kv : describe_tree(root, false)) {
    if (kv.second[0] == 'F')
      total += std::stoull(kv.second.substr(7));
  }
  return total;
}

}  // namespace localfs
