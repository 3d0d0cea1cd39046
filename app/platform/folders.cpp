#include "app/platform/folders.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace gustline {
namespace {

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the fallback under the home folder.
std::optional<std::filesystem::path> base_dir(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && *v && std::filesystem::path(v).is_absolute())
    return std::filesystem::path(v);
  if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> app_dir(std::string_view kind) {
  const auto roaming = base_dir("XDG_CONFIG_HOME", ".config");
  const auto local = base_dir("XDG_CACHE_HOME", ".cache");
  if (!roaming || !local) return std::nullopt;
  if (kind == "config") return *roaming / "gustline" / "config";
  if (kind == "data") return *roaming / "gustline" / "data";
  return *local / "gustline" / "cache";
}

std::optional<std::filesystem::path> colortables_dir() {
  const auto data = app_dir("data");
  if (!data) return std::nullopt;
  // Made on first use, so the user finds the folder the Palettes page names;
  // a folder that cannot be made is still the place named.
  std::error_code ec;
  std::filesystem::create_directories(*data / "colortables", ec);
  return *data / "colortables";
}

std::optional<std::filesystem::path> marker_icon_folder() {
  const auto data = app_dir("data");
  if (!data) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directory(*data / "marker-icons", ec);
  return *data / "marker-icons";
}

std::string new_short_id() {
  std::array<unsigned char, 4> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No random source at all is a broken system, not a case to carry on from.
      throw std::runtime_error("no system random source");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 0xF];
  }
  return id;
}

}  // namespace gustline
