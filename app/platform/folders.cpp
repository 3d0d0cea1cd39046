#include "app/platform/folders.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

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
  if (kind == "data") {
    const auto data = base_dir("XDG_DATA_HOME", ".local/share");
    if (!data) return std::nullopt;
    return *data / "gustline";
  }
  if (kind == "state") {
    const auto state = base_dir("XDG_STATE_HOME", ".local/state");
    if (!state) return std::nullopt;
    return *state / "gustline";
  }
  return *local / "gustline" / "cache";
}

namespace {

// Moves `from` to `to` (a file or a whole folder): renamed where both lie
// on one file system, else copied and only then removed. Nothing that is
// there already is overwritten: a folder whose new place exists gives its
// entries one by one, and an entry whose name is taken stays where it was.
void move_without_loss(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::vector<std::string>& moved) {
  std::error_code ec;
  if (!std::filesystem::exists(to, ec)) {
    std::filesystem::create_directories(to.parent_path(), ec);
    std::filesystem::rename(from, to, ec);
    if (!ec) {
      moved.push_back(from.string() + " to " + to.string());
      return;
    }
    // Another file system: copy whole, then remove; a copy that fails is
    // taken back and the old place stays as it was.
    ec.clear();
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    if (ec) {
      std::filesystem::remove_all(to, ec);
      return;
    }
    std::filesystem::remove_all(from, ec);
    moved.push_back(from.string() + " to " + to.string());
    return;
  }
  if (!std::filesystem::is_directory(from, ec) || !std::filesystem::is_directory(to, ec)) return;
  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  for (const auto& e : entries) move_without_loss(e, to / e.filename(), moved);
  // The old folder goes once it is empty.
  std::filesystem::remove(from, ec);
}

}  // namespace

std::vector<std::string> move_old_user_files() {
  std::vector<std::string> moved;
  const auto config = app_dir("config");
  const auto data = app_dir("data");
  const auto state = app_dir("state");
  if (!config || !data || !state) return moved;
  std::error_code ec;
  const auto old_data = config->parent_path() / "data";
  if (std::filesystem::is_directory(old_data, ec) && old_data != *data) move_without_loss(old_data, *data, moved);
  const auto old_ui_memory = *config / "imgui.ini";
  if (std::filesystem::is_regular_file(old_ui_memory, ec)) move_without_loss(old_ui_memory, *state / "imgui.ini", moved);
  return moved;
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
