#ifndef HOST_UTIL_EXPONENTIAL_BACKOFF_ITERATOR_H
#define HOST_UTIL_EXPONENTIAL_BACKOFF_ITERATOR_H

// The waits between the attempts of a retry loop, in whole seconds:
//
//   Exponential_Backoff_Iterator it(1, 4294967295u, 60, false), end;
//   for (int retry = 1; !attempt(); ++retry, ++it) {
//     if (!(it != end) || it.cumulation() >= budget) return false;
//     ACE_DEBUG((LM_INFO, "Retry(%d) %N:%l at %u second(s) later.\n", retry, *it));
//     it.sleep();
//   }
//
// Without jitter the delays are slot, 2 slot, 4 slot, ... each capped at
// `cap` (1, 2, 4, ..., 32, 60, 60, ... for slot 1 and cap 60). With jitter
// each delay is drawn uniformly between half its unjittered value (never
// below the slot) and that value, so the first delay is still the slot.
// `cumulation` is the sum of the delays handed out so far: the delays that
// ++ has moved past. The iterator reaches the end value (the default-
// constructed iterator) after `max_retries` advances, or once the cumulation
// reaches `max_total` seconds; the delay that would cross `max_total` is cut
// so that the cumulation lands on it exactly.

#include <cstdint>
#include <limits>

class Exponential_Backoff_Iterator {
public:
  static constexpr std::uint32_t UNLIMITED = std::numeric_limits<std::uint32_t>::max();

  // The end value.
  Exponential_Backoff_Iterator();
  Exponential_Backoff_Iterator(std::uint32_t slot, std::uint32_t max_retries, std::uint32_t cap,
                               bool jitter, std::uint32_t max_total = UNLIMITED);

  // The current delay in seconds (0 at the end).
  std::uint32_t operator*() const { return delay_; }
  Exponential_Backoff_Iterator& operator++();

  // Two end values are equal; otherwise iterators are equal when they have
  // advanced equally far and handed out the same seconds.
  bool operator==(const Exponential_Backoff_Iterator& other) const;
  bool operator!=(const Exponential_Backoff_Iterator& other) const { return !(*this == other); }

  // Seconds handed out so far (saturating at the largest 32-bit value).
  std::uint32_t cumulation() const;
  // Advances made so far.
  std::uint32_t retries() const { return retries_; }
  bool at_end() const { return at_end_; }

  // Sleeps the current delay through backoff_sleep (scaled for tests).
  void sleep() const;

private:
  std::uint32_t next_delay() const;

  std::uint32_t slot_;
  std::uint32_t max_retries_;
  std::uint32_t cap_;
  bool jitter_;
  std::uint64_t max_total_;
  std::uint32_t retries_;
  std::uint64_t cumulation_;
  std::uint64_t base_;  // the unjittered, uncapped delay of the current step
  std::uint32_t delay_;
  bool at_end_;
};

#endif
