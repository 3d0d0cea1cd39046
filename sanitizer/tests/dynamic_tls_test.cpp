// The leak check at the exit of a sanitizer-built process whose thread holds a
// dynamic TLS block 16 bytes into a page (the spot the runtime's own tracking
// of those blocks misreads), with the executable's built-in sanitizer options
// and leak detection on.

#include <gtest/gtest.h>

#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

constexpr const char* kPlaced = "TLS block at page offset 0x10";

test_support::ProgramResult exit_with_block(const test_support::TempDir& dir, const char* mode) {
  // Only leak detection is asked for: the rest is what the executable carries.
  return test_support::run_program(DTLS_EXIT, {DTLS_PROBE, mode}, dir.path(),
                                   {{"ASAN_OPTIONS", "detect_leaks=1"}});
}

// The block was placed, and the process ended well without a word from the
// leak check.
void expect_clean_exit(const char* mode) {
  test_support::TempDir dir;
  const auto r = exit_with_block(dir, mode);
  ASSERT_EQ(test_support::lines_of(r.out), std::vector<std::string>{kPlaced}) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

TEST(DynamicTlsLeakCheck, ExitSucceedsWithTheBlockAfterAPageStart) {
  expect_clean_exit("place");
}

TEST(DynamicTlsLeakCheck, AnObjectHeldOnlyByDynamicTlsIsNoLeak) {
  expect_clean_exit("hold");
}

TEST(DynamicTlsLeakCheck, ALeakIsStillReported) {
  test_support::TempDir dir;
  const auto r = exit_with_block(dir, "leak");
  ASSERT_EQ(test_support::lines_of(r.out), std::vector<std::string>{kPlaced}) << r.err;
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Direct leak of 100 byte(s) in 1 object(s)"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("fatal error"), std::string::npos) << r.err;
}

}  // namespace
