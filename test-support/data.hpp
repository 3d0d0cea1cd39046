#pragma once
// Where tests find the real sample data (../shared/data beside the project)
// and where they may write generated fixtures (the build tree).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

std::filesystem::path source_dir();
std::filesystem::path binary_dir();

// <root>/../shared/data, or nothing when the folder is absent.
std::optional<std::filesystem::path> shared_data_dir();

// A file or folder under the shared data, or nothing when it is absent.
std::optional<std::filesystem::path> shared_data(const std::filesystem::path& relative);

// True under CI, where missing data is a failure rather than a skip.
bool in_ci();

// A fixture document kept in the source tree, by its path below the project
// root; a test fails when it cannot be read or is empty.
std::string source_fixture(const std::filesystem::path& relative);

// A folder under the build tree for fixtures a test generates; created on demand.
std::filesystem::path generated_dir(const std::string& name);

// An exclusive lock on a file, held while it lives: test processes run in
// parallel, so one makes a fixture folder and the others wait for it.
class FixtureLock {
 public:
  explicit FixtureLock(const std::filesystem::path& file);
  ~FixtureLock();
  FixtureLock(const FixtureLock&) = delete;
  FixtureLock& operator=(const FixtureLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace test_support

// Binds `var` to the path of shared data file `rel`, or skips the test (fails it under CI).
#define GUSTLINE_REQUIRE_DATA(var, rel)                                                            \
  const auto var##_opt = ::test_support::shared_data(rel);                                         \
  if (!var##_opt) {                                                                                \
    if (::test_support::in_ci()) FAIL() << "shared test data missing: " << (rel);                  \
    GTEST_SKIP() << "shared test data not found: " << (rel) << " (expected under ../shared/data)"; \
  }                                                                                                \
  const std::filesystem::path var = *var##_opt
