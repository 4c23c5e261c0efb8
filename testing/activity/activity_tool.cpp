// activity_tool create NAME          make (or reset) the record NAME
// activity_tool set-state NAME N     store state N (8 asks the work to stop)
// activity_tool set-progress NAME N  store progress N (percent), as a servant does
// activity_tool progress NAME        print the record's progress percentage
// activity_tool show NAME            print every field, one "key value" a line
// The record lives where Job_Activity_Path_Conf puts it (VANTREL3_ROOT
// applies). Exit status 0 on success, 1 on a usage error, 2 when the record
// cannot be opened or is not valid.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/job/job_activity.h"

namespace {

int usage()
{
  std::fprintf(stderr,
               "usage: activity_tool create NAME | set-state NAME STATE | set-progress NAME PERCENT |"
               " progress NAME | show NAME\n");
  return 1;
}

int open_record(Job_Activity_Handle& h, const char* name, bool create)
{
  if (h.open(name, create, true, 0750) != 0) {
    std::fprintf(stderr, "activity_tool: cannot open record '%s': %s\n", name, std::strerror(errno));
    return 2;
  }
  if (!create && !h->valid()) {
    std::fprintf(stderr, "activity_tool: record '%s' is not valid\n", name);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
    return usage();
  std::string cmd = argv[1];
  const char* name = argv[2];
  Job_Activity_Handle h;
  if (cmd == "create" && argc == 3) {
    if (int rc = open_record(h, name, true))
      return rc;
    h->init();
    return 0;
  }
  if ((cmd == "set-state" || cmd == "set-progress") && argc == 4) {
    char* end = nullptr;
    long value = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0')
      return usage();
    if (int rc = open_record(h, name, false))
      return rc;
    (cmd == "set-state" ? h->state : h->progress) = static_cast<std::int32_t>(value);
    return 0;
  }
  if ((cmd == "progress" || cmd == "show") && argc == 3) {
    if (int rc = open_record(h, name, false))
      return rc;
    if (cmd == "progress") {
      std::printf("%d\n", h->progress.load());
    } else {
      std::printf("state %d\nprogress %d\nsize %llu\nset_size %llu\nset_storage_size %llu\n"
                  "last_run_time %lld\nstart_time %lld\n",
                  h->state.load(), h->progress.load(),
                  static_cast<unsigned long long>(h->size.load()),
                  static_cast<unsigned long long>(h->set_size.load()),
                  static_cast<unsigned long long>(h->set_storage_size.load()),
                  static_cast<long long>(h->last_run_time.load()),
                  static_cast<long long>(h->start_time.load()));
    }
    return 0;
  }
  return usage();
}
