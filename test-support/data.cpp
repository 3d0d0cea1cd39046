/*
 * Resolves test paths against a source and a binary root fixed at compile time, reports absent
 * shared data as nothing so the caller can choose between skipping and failing, and serialises
 * processes through a file lock.
 */
#include "test-support/data.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

std::filesystem::path source_dir() {
  return GUSTLINE_SOURCE_DIR;
}
std::filesystem::path binary_dir() {
  return GUSTLINE_BINARY_DIR;
}

std::optional<std::filesystem::path> shared_data_dir() {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(source_dir() / ".." / "shared" / "data", ec);
  if (ec || !std::filesystem::is_directory(p)) return std::nullopt;
  return p;
}

std::optional<std::filesystem::path> shared_data(const std::filesystem::path& relative) {
  auto root = shared_data_dir();
  if (!root) return std::nullopt;
  auto p = *root / relative;
  if (!std::filesystem::exists(p)) return std::nullopt;
  return p;
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  // Unset, empty, "0" and "false" mean no; another value, even "False", means yes.
  return ci && *ci && std::string_view(ci) != "0" && std::string_view(ci) != "false";
}

std::string source_fixture(const std::filesystem::path& relative) {
  const auto path = source_dir() / relative;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A fatal assertion cannot be used in a function that returns a value, so the test is marked
  // failed and the caller still receives the empty string.
  EXPECT_FALSE(text.str().empty()) << "fixture missing or empty: " << path;
  return text.str();
}

std::filesystem::path generated_dir(const std::string& name) {
  auto p = binary_dir() / "generated-fixtures" / name;
  std::filesystem::create_directories(p);
  return p;
}

FixtureLock::FixtureLock(const std::filesystem::path& file)
    : fd_(::open(file.c_str(), O_CREAT | O_RDWR, 0644)) {
  // Waits here until the current holder lets go.
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

FixtureLock::~FixtureLock() {
  // Closing the descriptor drops the lock; the file itself stays for the next process to open.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace test_support
