/*
 * Builds the version text once and returns views of it.
 */
#include "app/platform/version.hpp"

namespace gustline {

std::string_view version_line() {
  static const std::string line = std::string("gustline ") + std::string(kVersion);
  return line;
}

}  // namespace gustline
