#ifndef LUMO_SCOPED_DELETER_H
#define LUMO_SCOPED_DELETER_H

// Scope-exit guard: runs its clean-up exactly once when the scope ends,
// whichever way it is left, unless the call was dropped with release().

#include <type_traits>
#include <utility>

template <typename Deleter>
class Scoped_Deleter {
public:
  explicit Scoped_Deleter(Deleter del) : del(std::move(del)), valid(true) {}

  // The moved-from guard is no longer pending; only the new one runs.
  Scoped_Deleter(Scoped_Deleter&& other) : del(std::move(other.del)), valid(other.valid)
  {
    other.valid = false;
  }

  Scoped_Deleter(const Scoped_Deleter&) = delete;
  Scoped_Deleter& operator=(const Scoped_Deleter&) = delete;
  Scoped_Deleter& operator=(Scoped_Deleter&&) = delete;

  // Destructors are noexcept: a clean-up that throws ends the process.
  ~Scoped_Deleter() { reset(); }

  // Runs the pending clean-up now; later calls and the destructor do nothing.
  void reset()
  {
    if (valid) {
      valid = false;
      del();
    }
  }

  // Drops the pending clean-up without running it.
  void release() { valid = false; }

private:
  Deleter del;
  bool valid;
};

template <typename Deleter>
Scoped_Deleter<std::decay_t<Deleter>> make_deleter(Deleter&& del)
{
  return Scoped_Deleter<std::decay_t<Deleter>>(std::forward<Deleter>(del));
}

#endif
