#ifndef HOST_MTF_CHANNEL_THREADS_H
#define HOST_MTF_CHANNEL_THREADS_H

// Runs the channels of one writer or reader run, each on its own ACE thread
// (which inherits the caller's logger settings), and waits for all of them.

#include <functional>

namespace MTF {

// Calls work(i) for i in 0..count-1, each on its own thread; returns when all
// have returned. When a thread cannot be started, `abort` is called (so the
// started ones stop instead of waiting for their missing peers), they are
// waited for, and the result is false.
bool run_channel_threads(unsigned count, const std::function<void(unsigned)>& work,
                         const std::function<void()>& abort);

}  // namespace MTF

#endif
