#pragma once
// Holds the process's file-size limit at `bytes` (writes past it fail with
// EFBIG instead of raising SIGXFSZ) and restores it on leaving: a write cut
// off part way, as a full disk or a crash would leave it.

#include <csignal>

#include <sys/resource.h>

namespace test_support {

struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old);
    previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit low{bytes, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &low);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous_handler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  rlimit old{};
  void (*previous_handler)(int) = SIG_DFL;
};

}  // namespace test_support
