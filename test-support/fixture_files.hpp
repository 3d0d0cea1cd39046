#pragma once
// Feed documents written for the tests, kept in test-support/fixtures/.

#include <filesystem>
#include <string>

namespace test_support {

// The file test-support/fixtures/<relative> of the source tree, whole. A file
// that cannot be read fails the calling test and gives the empty text.
std::string fixture_text(const std::filesystem::path& relative);

}  // namespace test_support
