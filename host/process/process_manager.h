#ifndef HOST_PROCESS_PROCESS_MANAGER_H
#define HOST_PROCESS_PROCESS_MANAGER_H

// The process's child-process bookkeeping. The host reaps the programs it
// runs with waitpid, which needs SIGCHLD handled as it was when the host
// started: code loaded later (a JVM that libhdfs starts inside the process)
// may install its own SIGCHLD handler or ignore the signal, and ignoring it
// makes the kernel reap children before anyone can wait for them.

#include <signal.h>

class Process_Manager {
public:
  // The process-wide manager; the first call (made while the host library
  // loads) takes the SIGCHLD disposition to keep.
  static Process_Manager* instance();

  // Puts back the SIGCHLD disposition taken at creation (handler, mask and
  // flags). False, with errno, when the system refuses it.
  bool repair_sigchld_handler();

  Process_Manager(const Process_Manager&) = delete;
  Process_Manager& operator=(const Process_Manager&) = delete;

private:
  Process_Manager();

  struct sigaction sigchld_;
};

#endif
