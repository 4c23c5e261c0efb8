/*
 * Produces capped exponential delays. The constructor computes the first delay; each ++ adds the
 * current delay to the cumulation, counts one advance, then either reaches the end or doubles
 * base_ and computes the next delay. next_delay applies the cap, then the optional jitter, then
 * the remaining budget. Sums are kept in 64 bits, so adding a 32-bit delay to the cumulation
 * cannot wrap.
 */
#include "host/util/exponential_backoff_iterator.h"

#include <algorithm>
#include <random>

#include "host/util/backoff_sleep.h"

namespace {

std::uint64_t draw(std::uint64_t low, std::uint64_t high)
{
  // Each thread has its own engine, seeded once, so drawing needs no lock.
  thread_local std::minstd_rand engine{std::random_device{}()};
  return std::uniform_int_distribution<std::uint64_t>(low, high)(engine);
}

}  // namespace

Exponential_Backoff_Iterator::Exponential_Backoff_Iterator()
  : slot_(0), max_retries_(0), cap_(0), jitter_(false), max_total_(0), retries_(0),
    cumulation_(0), base_(0), delay_(0), at_end_(true)
{
}

Exponential_Backoff_Iterator::Exponential_Backoff_Iterator(std::uint32_t slot,
                                                           std::uint32_t max_retries,
                                                           std::uint32_t cap, bool jitter,
                                                           std::uint32_t max_total)
  : slot_(slot), max_retries_(max_retries), cap_(cap), jitter_(jitter), max_total_(max_total),
    retries_(0), cumulation_(0), base_(slot), delay_(0), at_end_(max_retries == 0 || max_total == 0)
{
  if (!at_end_)
    delay_ = next_delay();
}

std::uint32_t Exponential_Backoff_Iterator::next_delay() const
{
  std::uint64_t const capped = std::min<std::uint64_t>(base_, cap_);
  std::uint64_t delay = capped;
  // Jitter applies only when the capped value exceeds the slot. With slot 1, cap 60 and base 8,
  // the delay is drawn from [4, 8]; once base reaches 64, it is drawn from [30, 60].
  if (jitter_ && capped > slot_)
    delay = draw(std::max<std::uint64_t>(slot_, capped / 2), capped);
  // The budget cut cannot underflow, since ++ ends once the cumulation reaches max_total_. With
  // max_total 10, cumulation 7 and capped 8, the delay is 3.
  delay = std::min<std::uint64_t>(delay, max_total_ - cumulation_);
  return static_cast<std::uint32_t>(delay);
}

Exponential_Backoff_Iterator& Exponential_Backoff_Iterator::operator++()
{
  if (at_end_)
    return *this;
  cumulation_ += delay_;
  ++retries_;
  // With slot 1 and max_retries 3, the delays handed out are 1, 2 and 4; after the third advance
  // the cumulation is 7 and the iterator ends.
  if (retries_ >= max_retries_ || cumulation_ >= max_total_) {
    at_end_ = true;
    delay_ = 0;
    return *this;
  }
  // Once past the cap the base stops growing (and so never overflows).
  if (base_ < cap_)
    base_ *= 2;
  delay_ = next_delay();
  return *this;
}

bool Exponential_Backoff_Iterator::operator==(const Exponential_Backoff_Iterator& other) const
{
  // An end value equals only another end value, which is what makes `it != end` a loop test.
  if (at_end_ || other.at_end_)
    return at_end_ == other.at_end_;
  return retries_ == other.retries_ && cumulation_ == other.cumulation_;
}

std::uint32_t Exponential_Backoff_Iterator::cumulation() const
{
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(cumulation_, std::numeric_limits<std::uint32_t>::max()));
}

void Exponential_Backoff_Iterator::sleep() const
{
  backoff_sleep(delay_);
}
