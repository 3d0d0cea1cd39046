// The one-shot commands: they print or write one thing and end.

#include <cstdio>

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/icon/codec.hpp"
#include "app/icon/logo.hpp"
#include "app/main/modes.hpp"
#include "app/platform/version.hpp"
#include "app/settings/settings_file.hpp"
#include "base/fs.hpp"

namespace gustline {
namespace {

// `bytes` as the whole of `file`, or nothing: a write cut off part way (a
// full disk) neither leaves a piece of an icon under the name asked for nor
// costs the file that was there before.
base::Status write_whole(const std::string& file, std::string_view bytes) {
  return base::write_file_atomic(file, bytes);
}

int failed(std::string_view prefix, std::string_view error) {
  fmt::print(stderr, "{}: {}\n", prefix, error);
  return 1;
}

}  // namespace

int print_version() {
  fmt::print("{}\n", version_line());
  return 0;
}

int run_status(const cmd::Status& status) {
  const Settings settings = load_settings();
  std::vector<Spot> spots;
  if (status.value) {
    // A place the job cannot find is a value that does not fit: the status
    // of other places in its stead would read as the one asked for.
    std::string bad;
    auto named = named_spots(settings, *status.value, bad);
    if (!named) {
      fmt::print(stderr, "--status PLACES: '{}' is not a radar site, a LAT,LON point on the earth or a marker's name\n",
                 bad);
      return 2;
    }
    spots = std::move(*named);
  } else {
    spots = configured_spots(settings, std::nullopt);
  }
  // As a job's failure line: a machine with no network is told so.
  if (auto r = report_status(status.mode, spots); !r)
    return failed("status failed",
                  fmt::format("{}{}", r.error(), nothing_answered() ? kOfflineHint : std::string_view()));
  return 0;
}

int export_icon_png(const cmd::IconPng& icon) {
  // The format is settled before the file is created, so a bad name leaves nothing behind.
  const auto format = image_format_for(icon.file);
  if (!format) return failed("icon export failed", format.error());
  const auto bytes = encode_image(logo_square(icon.size), *format);
  if (!bytes) return failed("icon export failed", bytes.error());
  if (auto w = write_whole(icon.file, *bytes); !w) return failed("icon export failed", w.error());
  fmt::print("wrote {}\n", icon.file);
  return 0;
}

int export_icon_ico(const cmd::IconIco& icon) {
  std::vector<RgbaImage> images;
  for (std::uint32_t size : {16u, 32u, 48u, 256u}) images.push_back(logo_square(size));
  const auto bytes = encode_ico_file(images);
  if (!bytes) return failed("ico export failed", bytes.error());
  if (auto w = write_whole(icon.file, *bytes); !w) return failed("ico export failed", w.error());
  fmt::print("wrote {}\n", icon.file);
  return 0;
}

int tray_test() {
  fmt::print("tray: no StatusNotifier host (would fall back to taskbar)\n");
  return 0;
}

int play_chime() {
  if (auto r = play_builtin_chime(); !r) return failed("chime", r.error());
  return 0;
}

}  // namespace gustline
