#pragma once
// Holds a thread of a runtime's blocking pool until released, so a test
// knows that work queued behind the hold has not run yet: on a pool of one
// thread, whatever the code under test hands the pool waits for release().
// The hold lets go when it is destroyed, before the runtime shuts down.

#include <future>

#include "base/runtime.hpp"

namespace test_support {

class PoolHold {
 public:
  explicit PoolHold(base::Runtime& runtime) {
    (void)runtime.spawn_blocking([held = gate_.get_future().share()] { held.wait(); });
  }
  ~PoolHold() { release(); }
  PoolHold(const PoolHold&) = delete;
  PoolHold& operator=(const PoolHold&) = delete;

  void release() {
    if (released_) return;
    released_ = true;
    gate_.set_value();
  }

 private:
  std::promise<void> gate_;
  bool released_ = false;
};

}  // namespace test_support
