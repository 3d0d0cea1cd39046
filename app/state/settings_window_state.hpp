#pragma once
// The settings window's own state, held by the record for the life of the
// program and never saved: the page shown, whether it is open, and the
// one-shot requests it hands the frame.

#include <cstdint>
#include <optional>
#include <string>

namespace gustline {

enum class SettingsPage : std::uint8_t { General, Palettes, Units, Basemaps, Alerts, Hotkeys, Sync, Storage };
inline constexpr std::size_t kSettingsPageCount = 8;

struct SettingsWindowState {
  bool open = false;
  bool was_open = false;
  bool setup_again_requested = false;
  bool tour_requested = false;
  SettingsPage page = SettingsPage::General;
};

}  // namespace gustline
