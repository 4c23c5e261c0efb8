#include "host/process/process_manager.h"

#include <cstring>

namespace {

// Taken while the host library loads, before any module can change it.
const bool taken_at_load = Process_Manager::instance() != nullptr;

}  // namespace

Process_Manager* Process_Manager::instance()
{
  static Process_Manager manager;
  return &manager;
}

Process_Manager::Process_Manager()
{
  std::memset(&sigchld_, 0, sizeof sigchld_);
  if (::sigaction(SIGCHLD, nullptr, &sigchld_) != 0) {
    std::memset(&sigchld_, 0, sizeof sigchld_);
    sigchld_.sa_handler = SIG_DFL;
  }
}

bool Process_Manager::repair_sigchld_handler()
{
  (void)taken_at_load;
  return ::sigaction(SIGCHLD, &sigchld_, nullptr) == 0;
}
