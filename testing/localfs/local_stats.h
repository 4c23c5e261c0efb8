#ifndef TESTING_LOCALFS_LOCAL_STATS_H
#define TESTING_LOCALFS_LOCAL_STATS_H

// What the local callbacks were asked to do, for assertions. Shared by a
// factory and everything it makes; safe to read while a run goes on.

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace localfs {

class Local_Stats {
public:
  std::atomic<int> makes{0};            // factory make calls
  std::atomic<int> empty_makes{0};      // of them, answered empty
  std::atomic<int> opens{0};            // successful reader/writer opens
  std::atomic<int> closes{0};           // closes of opened readers/writers
  std::atomic<int> open_now{0};         // opened and not yet closed
  std::atomic<int> max_open_now{0};
  std::atomic<int> lstats{0};           // restore callbacks' lstat calls
  std::atomic<int> backup_lstats{0};    // backup callbacks' lstat calls

  // Counts a make call from this thread; its number (1 = first).
  int note_make();
  void note_open();
  void note_close();
  void note_unlink(const std::string& path);
  // Counts a move to `path`; its number (1 = first).
  int note_move_to(const std::string& path);

  std::vector<std::string> unlinked() const;
  // Distinct threads that called make.
  std::size_t make_threads() const;

private:
  mutable std::mutex mutex_;
  std::vector<std::string> unlinked_;
  std::map<std::string, int> moves_to_;
  std::set<std::thread::id> make_threads_;
};

}  // namespace localfs

#endif
