#pragma once
// Blocking jobs run side by side with a cap on how many are in flight, their
// results kept in job order whatever order they finish in.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace dezova {

// Runs job(i) for i in [0, n) with at most `width` running at once; results in index order.
template <class T, class Job>
std::vector<T> run_bounded(std::size_t n, std::size_t width, Job job) {
  // The slot is built from the job's result in place (through the conversion,
  // which elides the copy), not moved from a temporary: destroying that moved
  // temporary made GCC 12 warn, at -O2, that it frees memory never allocated.
  struct Result {
    Job& job;
    std::size_t i;
    operator T() const { return job(i); }
  };
  std::vector<std::optional<T>> slots(n);
  std::atomic<std::size_t> next{0};
  {
    std::vector<std::jthread> workers;
    for (std::size_t w = 0; w < std::min(n, width); ++w)
      workers.emplace_back([&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) slots[i].emplace(Result{job, i});
      });
  }
  std::vector<T> out;
  out.reserve(n);
  for (auto& s : slots) out.push_back(std::move(*s));
  return out;
}

}  // namespace dezova
