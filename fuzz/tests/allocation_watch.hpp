#pragma once

#include <cstdint>

namespace fuzz_tests {

// The most bytes held through operator new at any moment since construction,
// beyond what was held then. One watch at a time.
class AllocationWatch {
 public:
  AllocationWatch();
  std::uint64_t peak_bytes() const;

 private:
  std::int64_t start_;
};

}  // namespace fuzz_tests
