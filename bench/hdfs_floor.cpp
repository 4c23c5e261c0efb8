// The floor of an HDFS backup and restore: the least work libhdfs allows
// for what the servant's backup and restore must do, with the same
// durability and integrity work (every local file written is synced and so
// is its directory; every file's data gets an XXH3-64, which the restore
// checks; no compression). hdfs_servant_bench.sh times it beside the servant
// and tar, on the same tree in the same run.
//
//   hdfs_floor backup  --port P [--host H] [--user U] [--threads T] HDFS_DIR LOCAL_DIR
//       lists HDFS_DIR and reads every file into LOCAL_DIR: per thread one
//       data file (data.N, the files one after another) and one index
//       (index.N, a line per file); "dirs" lists HDFS_DIR and the
//       directories below it
//   hdfs_floor restore --port P [--host H] [--user U] [--threads T] LOCAL_DIR HDFS_TARGET
//       creates every directory, then every file with its bytes (checked
//       against its XXH3-64 as they are written), owner, group, mode and
//       times, under HDFS_TARGET (HDFS_TARGET + its backed-up path); T is
//       the thread count of the backup that wrote LOCAL_DIR
//
// Each thread has its own connection. The program prints one line of
// counts; its time is taken from outside, as the servant's is.

#include "testing/fakehdfs/libhdfs_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/mtf/format/xxh3.h"

namespace {

const fakehdfs::Libhdfs* lib = nullptr;
const std::size_t kBufferSize = 1 << 20;  // the servant's chunk size

struct Options {
  std::string step;
  std::string host = "localhost";
  int port = 0;
  std::string user = "hdfs";
  unsigned threads = 1;
  std::string from;
  std::string to;
};

// One entry as the backup found it; `offset` and `hash` once it is stored.
struct Entry {
  std::string path;
  std::int64_t length = 0;
  std::string owner;
  std::string group;
  int mode = 0;
  std::int64_t mtime = 0;
  std::int64_t atime = 0;
  std::uint64_t offset = 0;
  std::uint64_t hash = 0;
};

// The first failure of any thread, printed once at the end.
std::mutex failure_mutex;
std::string failure;

bool fail(const std::string& what)
{
  std::lock_guard<std::mutex> guard(failure_mutex);
  if (failure.empty())
    failure = what + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

bool failed()
{
  std::lock_guard<std::mutex> guard(failure_mutex);
  return !failure.empty();
}

hdfsFS connect(const Options& o)
{
  hdfsBuilder* b = lib->hdfsNewBuilder();
  lib->hdfsBuilderSetNameNode(b, o.host.c_str());
  lib->hdfsBuilderSetNameNodePort(b, static_cast<tPort>(o.port));
  lib->hdfsBuilderSetUserName(b, o.user.c_str());
  lib->hdfsBuilderSetForceNewInstance(b);
  return lib->hdfsBuilderConnect(b);
}

// The connections of the threads, each closed at the end.
struct Connections {
  std::vector<hdfsFS> fs;
  ~Connections()
  {
    for (hdfsFS f : fs)
      if (f != nullptr)
        lib->hdfsDisconnect(f);
  }
  bool open(const Options& o)
  {
    for (unsigned t = 0; t < o.threads; ++t) {
      fs.push_back(connect(o));
      if (fs.back() == nullptr)
        return fail("cannot connect to " + o.host + ":" + std::to_string(o.port));
    }
    return true;
  }
};

template <typename Work>
void run_threads(unsigned count, Work work)
{
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < count; ++t)
    threads.emplace_back(work, t);
  for (std::thread& t : threads)
    t.join();
}

bool write_all(int fd, const char* p, std::size_t n)
{
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The path part of "hdfs://host:port/path".
std::string path_of(const char* name)
{
  const char* p = std::strstr(name, "://");
  if (p == nullptr)
    return name;
  p = std::strchr(p + 3, '/');
  return p == nullptr ? std::string("/") : std::string(p);
}

Entry entry_of(const hdfsFileInfo& i)
{
  Entry e;
  e.path = path_of(i.mName);
  e.length = i.mSize;
  e.owner = i.mOwner != nullptr ? i.mOwner : "";
  e.group = i.mGroup != nullptr ? i.mGroup : "";
  e.mode = i.mPermissions;
  e.mtime = i.mLastMod;
  e.atime = i.mLastAccess;
  return e;
}

// Lists `dir` and everything below it, depth first.
bool walk(hdfsFS fs, const std::string& dir, std::vector<Entry>& dirs, std::vector<Entry>& files)
{
  int n = 0;
  errno = 0;
  hdfsFileInfo* infos = lib->hdfsListDirectory(fs, dir.c_str(), &n);
  if (infos == nullptr)
    return errno == 0 || fail("cannot list " + dir);
  std::vector<std::string> below;
  for (int i = 0; i < n; ++i) {
    Entry e = entry_of(infos[i]);
    if (e.path.find('\n') != std::string::npos || e.path.find('\t') != std::string::npos) {
      lib->hdfsFreeFileInfo(infos, n);
      errno = 0;
      return fail("a tab or newline in a name: " + e.path);
    }
    if (infos[i].mKind == kObjectKindDirectory) {
      below.push_back(e.path);
      dirs.push_back(std::move(e));
    } else {
      files.push_back(std::move(e));
    }
  }
  lib->hdfsFreeFileInfo(infos, n);
  for (const std::string& d : below)
    if (!walk(fs, d, dirs, files))
      return false;
  return true;
}

// Index line: offset length hash mode mtime atime owner group path.
std::string index_line(const Entry& e)
{
  char head[160];
  std::snprintf(head, sizeof head, "%" PRIu64 "\t%" PRId64 "\t%016" PRIx64 "\t%o\t%" PRId64 "\t%" PRId64 "\t",
                e.offset, e.length, e.hash, static_cast<unsigned>(e.mode), e.mtime, e.atime);
  return head + e.owner + "\t" + e.group + "\t" + e.path + "\n";
}

bool parse_index_line(const std::string& line, Entry& e)
{
  std::istringstream in(line);
  std::string fields[9];
  for (int i = 0; i < 8; ++i)
    if (!std::getline(in, fields[i], '\t'))
      return false;
  if (!std::getline(in, fields[8]))
    return false;
  e.offset = std::strtoull(fields[0].c_str(), nullptr, 10);
  e.length = std::strtoll(fields[1].c_str(), nullptr, 10);
  e.hash = std::strtoull(fields[2].c_str(), nullptr, 16);
  e.mode = static_cast<int>(std::strtol(fields[3].c_str(), nullptr, 8));
  e.mtime = std::strtoll(fields[4].c_str(), nullptr, 10);
  e.atime = std::strtoll(fields[5].c_str(), nullptr, 10);
  e.owner = fields[6];
  e.group = fields[7];
  e.path = fields[8];
  return true;
}

bool read_index(const std::string& file, std::vector<Entry>& out)
{
  std::ifstream in(file);
  if (!in)
    return fail("cannot read " + file);
  std::string line;
  while (std::getline(in, line)) {
    Entry e;
    if (!parse_index_line(line, e)) {
      errno = 0;
      return fail("damaged index " + file);
    }
    out.push_back(std::move(e));
  }
  return true;
}

// Writes `text` to `file` and syncs it.
bool write_synced(const std::string& file, const std::string& text)
{
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && write_all(fd, text.data(), text.size()) && ::fdatasync(fd) == 0;
  if (fd >= 0)
    ::close(fd);
  return ok || fail("cannot write " + file);
}

bool sync_dir(const std::string& dir)
{
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0)
    ::close(fd);
  return ok || fail("cannot sync " + dir);
}

// Copies one HDFS file to the end of the local data file.
bool store_file(hdfsFS fs, Entry& e, int out, std::uint64_t& offset, char* buf, XXH3_state_t* h)
{
  hdfsFile f = lib->hdfsOpenFile(fs, e.path.c_str(), O_RDONLY, 0, 0, 0);
  if (f == nullptr)
    return fail("cannot open " + e.path);
  XXH3_64bits_reset(h);
  e.offset = offset;
  std::int64_t length = 0;
  tSize n;
  while ((n = lib->hdfsRead(fs, f, buf, static_cast<tSize>(kBufferSize))) > 0) {
    XXH3_64bits_update(h, buf, static_cast<std::size_t>(n));
    if (!write_all(out, buf, static_cast<std::size_t>(n))) {
      lib->hdfsCloseFile(fs, f);
      return fail("cannot write the local copy of " + e.path);
    }
    length += n;
  }
  lib->hdfsCloseFile(fs, f);
  if (n < 0)
    return fail("cannot read " + e.path);
  e.length = length;
  e.hash = XXH3_64bits_digest(h);
  offset += static_cast<std::uint64_t>(length);
  return true;
}

int backup(const Options& o)
{
  Connections conns;
  if (!conns.open(o))
    return 1;
  std::vector<Entry> dirs, files;
  hdfsFileInfo* top = lib->hdfsGetPathInfo(conns.fs[0], o.from.c_str());
  if (top == nullptr || top->mKind != kObjectKindDirectory) {
    fail("no directory " + o.from);
    return 1;
  }
  dirs.push_back(entry_of(*top));
  lib->hdfsFreeFileInfo(top, 1);
  if (!walk(conns.fs[0], o.from, dirs, files))
    return 1;
  std::string dir_list;
  for (const Entry& d : dirs)
    dir_list += index_line(d);
  if (!write_synced(o.to + "/dirs", dir_list))
    return 1;
  std::atomic<std::size_t> next(0);
  run_threads(o.threads, [&](unsigned t) {
    std::string data = o.to + "/data." + std::to_string(t);
    int out = ::open(data.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
      fail("cannot create " + data);
      return;
    }
    std::unique_ptr<char[]> buf(new char[kBufferSize]);
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> h(XXH3_createState(), XXH3_freeState);
    std::uint64_t offset = 0;
    std::string index;
    for (std::size_t i; !failed() && (i = next++) < files.size();) {
      if (!store_file(conns.fs[t], files[i], out, offset, buf.get(), h.get()))
        break;
      index += index_line(files[i]);
    }
    if (::fdatasync(out) != 0)
      fail("cannot sync " + data);
    ::close(out);
    if (!failed())
      write_synced(o.to + "/index." + std::to_string(t), index);
  });
  if (failed() || !sync_dir(o.to))
    return 1;
  std::printf("floor backup: %zu files, %zu directories, %u threads\n", files.size(), dirs.size(), o.threads);
  return 0;
}

bool set_attrs(hdfsFS fs, const std::string& path, const Entry& e)
{
  if (lib->hdfsChown(fs, path.c_str(), e.owner.c_str(), e.group.c_str()) != 0 ||
      lib->hdfsChmod(fs, path.c_str(), static_cast<short>(e.mode)) != 0 ||
      lib->hdfsUtime(fs, path.c_str(), e.mtime, e.atime) != 0)
    return fail("cannot set the attributes of " + path);
  return true;
}

// Writes one file from the local data file, checking its XXH3-64 before
// the file is completed; a file that fails the check is removed.
bool restore_file(hdfsFS fs, const Entry& e, const std::string& target, int in, char* buf,
                  XXH3_state_t* h)
{
  std::string path = target + e.path;
  hdfsFile f = lib->hdfsOpenFile(fs, path.c_str(), O_WRONLY, 0, 0, 0);
  if (f == nullptr)
    return fail("cannot create " + path);
  XXH3_64bits_reset(h);
  bool ok = true;
  for (std::int64_t done = 0; ok && done < e.length;) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(e.length - done, kBufferSize));
    ssize_t n = ::pread(in, buf, want, static_cast<off_t>(e.offset + static_cast<std::uint64_t>(done)));
    ok = n > 0 && lib->hdfsWrite(fs, f, buf, static_cast<tSize>(n)) == n;
    if (ok) {
      XXH3_64bits_update(h, buf, static_cast<std::size_t>(n));
      done += n;
    }
  }
  ok = ok && XXH3_64bits_digest(h) == e.hash;
  if (lib->hdfsCloseFile(fs, f) != 0 || !ok) {
    lib->hdfsDelete(fs, path.c_str(), 0);
    return fail("cannot restore " + path);
  }
  return set_attrs(fs, path, e);
}

int restore(const Options& o)
{
  Connections conns;
  if (!conns.open(o))
    return 1;
  std::vector<Entry> dirs;
  if (!read_index(o.from + "/dirs", dirs))
    return 1;
  for (const Entry& d : dirs) {
    if (lib->hdfsCreateDirectory(conns.fs[0], (o.to + d.path).c_str()) != 0) {
      fail("cannot create " + o.to + d.path);
      return 1;
    }
  }
  std::atomic<std::size_t> restored(0);
  run_threads(o.threads, [&](unsigned t) {
    std::vector<Entry> files;
    std::string data = o.from + "/data." + std::to_string(t);
    if (!read_index(o.from + "/index." + std::to_string(t), files))
      return;
    int in = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      fail("cannot open " + data);
      return;
    }
    std::unique_ptr<char[]> buf(new char[kBufferSize]);
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> h(XXH3_createState(), XXH3_freeState);
    for (const Entry& e : files) {
      if (failed() || !restore_file(conns.fs[t], e, o.to, in, buf.get(), h.get()))
        break;
      ++restored;
    }
    ::close(in);
  });
  // Directory attributes last: restoring the files changed the times.
  for (const Entry& d : dirs)
    if (!failed())
      set_attrs(conns.fs[0], o.to + d.path, d);
  if (failed())
    return 1;
  std::printf("floor restore: %zu files, %zu directories, %u threads\n", restored.load(), dirs.size(),
              o.threads);
  return 0;
}

bool parse_args(int argc, char** argv, Options& o)
{
  if (argc < 2)
    return false;
  o.step = argv[1];
  std::vector<std::string> rest;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--port" && has_value)
      o.port = std::atoi(argv[++i]);
    else if (a == "--host" && has_value)
      o.host = argv[++i];
    else if (a == "--user" && has_value)
      o.user = argv[++i];
    else if (a == "--threads" && has_value)
      o.threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else
      rest.push_back(a);
  }
  if (rest.size() != 2 || o.port <= 0 || o.threads < 1 || o.threads > 64 ||
      (o.step != "backup" && o.step != "restore"))
    return false;
  o.from = rest[0];
  o.to = rest[1];
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  Options o;
  if (!parse_args(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: hdfs_floor backup --port P [--host H] [--user U] [--threads T] HDFS_DIR LOCAL_DIR\n"
                 "       hdfs_floor restore --port P [--host H] [--user U] [--threads T] LOCAL_DIR HDFS_TARGET\n");
    return 2;
  }
  lib = &fakehdfs::libhdfs();
  if (!lib->error.empty()) {
    std::fprintf(stderr, "hdfs_floor: cannot load libfakehdfs:%s\n", lib->error.c_str());
    return 1;
  }
  int rc = o.step == "backup" ? backup(o) : restore(o);
  if (rc != 0)
    std::fprintf(stderr, "hdfs_floor %s failed: %s\n", o.step.c_str(), failure.c_str());
  return rc;
}
