/*
 * Downloads a response body to a file. It creates the parent directories, then streams the body
 * through a File_Sink into an mkostemp temporary file beside the target. It fsyncs and closes that
 * file and renames it over the target. Last, it syncs the parent directory so that the rename
 * itself reaches the disk.
 */
#include "host/http/http_get_file.h"

#include <ace/Log_Msg.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/util/mkdir_p.h"
#include "lumo/check.h"

namespace {

class File_Sink : public HTTP_Body_Sink {
public:
  explicit File_Sink(int fd) : fd_(fd) {}
  bool write(const char* data, std::size_t len) override
  {
    // Loops because write may accept fewer bytes than asked; EINTR is retried, and any other error
    // fails the transfer.
    while (len > 0) {
      ssize_t n = ::write(fd_, data, len);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        return false;
      }
      data += n;
      len -= static_cast<std::size_t>(n);
    }
    return true;
  }

private:
  int fd_;
};

void sync_directory_of(const std::string& path)
{
  std::size_t slash = path.rfind('/');
  // Examples: "/etc/x.keytab" gives "/etc", "x.keytab" gives ".", and "/x" gives "/".
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool http_session_get_file(const ACE_Intrusive_Auto_Ptr<HTTP_Session>& session, const HTTP_Request& request,
                           const std::string& local_path)
{
  LUMO_CHECK_NOT_NULL(session.get(), false);
  LUMO_CHECK_NOT_EMPTY(local_path, false);

  std::size_t const slash = local_path.rfind('/');
  // slash > 0 skips directory creation for a target directly under "/", and for a relative name
  // with no slash at all.
  if (slash != std::string::npos && slash > 0 && mkdir_p(local_path.substr(0, slash), 0750) != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to create the directories of '%s', errno=%d, %m.\n", local_path.c_str(),
               errno));
    return false;
  }
  // mkostemp overwrites the trailing "XXXXXX" of the writable copy in place, so tmp is reassigned
  // from it afterwards to learn the real name.
  std::string tmp = local_path + ".XXXXXX";
  std::vector<char> tmp_name(tmp.begin(), tmp.end());
  tmp_name.push_back('\0');
  int fd = ::mkostemp(tmp_name.data(), O_CLOEXEC);
  if (fd < 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to create a temporary file for '%s', errno=%d, %m.\n", local_path.c_str(),
               errno));
    return false;
  }
  tmp.assign(tmp_name.data());

  File_Sink sink(fd);
  HTTP_Response response;
  // The mode is set before any body byte is written, and a failed fchmod skips the exchange
  // entirely.
  bool ok = ::fchmod(fd, 0600) == 0 && session->exchange(request, nullptr, response, &sink);
  if (ok && !response.status_ok()) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to download '%s': HTTP status %d.\n", request.uri().c_str(),
               response.status()));
    ok = false;
  }
  if (ok && ::fsync(fd) != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to write '%s', errno=%d, %m.\n", local_path.c_str(), errno));
    ok = false;
  }
  // close runs on every path so the descriptor is released; its own failure matters only when
  // nothing has failed before it.
  if (::close(fd) != 0 && ok) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to write '%s', errno=%d, %m.\n", local_path.c_str(), errno));
    ok = false;
  }
  // The rename replaces the target in one step, so readers see either the old file or the complete
  // new one.
  if (ok && ::rename(tmp.c_str(), local_path.c_str()) != 0) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to move the download to '%s', errno=%d, %m.\n", local_path.c_str(), errno));
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // A failure to sync the directory is ignored; the download has already succeeded.
  sync_directory_of(local_path);
  return true;
}
