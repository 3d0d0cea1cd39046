#include "app/links/goto_file.hpp"

#include "app/platform/folders.hpp"

namespace gustline {

std::optional<std::filesystem::path> goto_link_path() {
  auto dir = app_dir("cache");
  if (!dir) return std::nullopt;
  return *dir / "goto.txt";
}

}  // namespace gustline
