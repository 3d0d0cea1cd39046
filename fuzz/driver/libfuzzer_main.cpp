// The libFuzzer entry of one target; FUZZ_ENTRY names its function.
#include "fuzz/entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Rejected inputs stay in the corpus: the paths to each error are coverage too.
  (void)gustline::fuzz::FUZZ_ENTRY(data, size);
  return 0;
}
