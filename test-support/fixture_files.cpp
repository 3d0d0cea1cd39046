/*
 * Loads a fixture whole into one string through a stream buffer, in binary mode so that line ends
 * stay as stored.
 */
#include "test-support/fixture_files.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "test-support/data.hpp"

namespace test_support {

std::string fixture_text(const std::filesystem::path& relative) {
  const auto path = source_dir() / "test-support" / "fixtures" / relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Non-fatal, so the caller goes on.
    ADD_FAILURE() << "fixture missing: " << path;
    return {};
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace test_support
