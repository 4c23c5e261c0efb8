/*
 * Counters that the local callbacks update from many threads. The plain numbers are atomics, while
 * the unlink list, the per-target move counts and the set of threads sit behind one mutex.
 */
#include "testing/localfs/local_stats.h"

namespace localfs {

int Local_Stats::note_make()
{
  // The number comes from the atomic, so it is unique before the lock is taken.
  int call = ++makes;
  std::lock_guard<std::mutex> guard(mutex_);
  make_threads_.insert(std::this_thread::get_id());
  return call;
}

void Local_Stats::note_open()
{
  ++opens;
  int now = ++open_now;
  int seen = max_open_now.load();
  // Raises max_open_now to now unless another thread stored a higher value. compare_exchange_weak
  // reloads seen on failure, so the loop ends once seen >= now.
  while (now > seen && !max_open_now.compare_exchange_weak(seen, now)) {
  }
}

void Local_Stats::note_close()
{
  ++closes;
  --open_now;
}

void Local_Stats::note_unlink(const std::string& path)
{
  std::lock_guard<std::mutex> guard(mutex_);
  unlinked_.push_back(path);
}

int Local_Stats::note_move_to(const std::string& path)
{
  std::lock_guard<std::mutex> guard(mutex_);
  // A target's first move gets 1.
  return ++moves_to_[path];
}

std::vector<std::string> Local_Stats::unlinked() const
{
  std::lock_guard<std::mutex> guard(mutex_);
  return unlinked_;
}

std::size_t Local_Stats::make_threads() const
{
  std::lock_guard<std::mutex> guard(mutex_);
  return make_threads_.size();
}

}  // namespace localfs
