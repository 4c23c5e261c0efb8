// starter -f <svc.conf> -n <servant name>
//
// Runs as the child of a servant call (host/servant/servant.h): standard
// input is the caller's socket, standard output and error the pipe of the
// log lines. Reads one request, lets the handler the configuration binds to
// its method answer, and exits: 0 when a reply went out, 1 when none did,
// 2 for a bad command line.

#include <ace/Get_Opt.h>
#include <ace/Log_Msg.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "host/servant/servant_log_backend.h"
#include "host/servant/servant_server.h"

namespace {

// The socket moves off standard input, so that programs the servant runs
// (which inherit 0, 1 and 2) can never hold the caller's connection open.
int take_channel()
{
  int const fd = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  if (fd == -1)
    return -1;
  int const null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null != -1) {
    ::dup2(null, 0);
    ::close(null);
  }
  return fd;
}

}  // namespace

int main(int argc, char* argv[])
{
  std::string conf;
  std::string name = "servant";
  ACE_Get_Opt opts(argc, argv, "f:n:");
  for (int c; (c = opts()) != -1;) {
    switch (c) {
      case 'f': conf = opts.opt_arg(); break;
      case 'n': name = opts.opt_arg(); break;
      default: break;
    }
  }
  if (open_servant_log(("starter:" + name).c_str(), 2, LM_DEBUG) != 0)
    return 2;
  if (conf.empty())
    ACE_ERROR_RETURN((LM_ERROR, "starter: no servant configuration (-f) given.\n"), 2);
  int const channel = take_channel();
  if (channel == -1)
    ACE_ERROR_RETURN((LM_ERROR, "starter: no request channel on standard input: %m.\n"), 2);
  int const rc = serve_servant_request(channel, conf);
  ::close(channel);
  return rc;
}
