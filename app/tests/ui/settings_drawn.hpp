#pragma once
// The settings window drawn from `s` with its edit written back to `s`, as
// the frame's apply step writes the record: page tests then read the
// settings the way the user's next frame would see them.

#include <span>

#include "app/state/command_entry.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/ui/settings_window/settings_window_apply.hpp"

namespace gustline {

inline SettingsWindowOutcome draw_settings_and_apply(SettingsWindowState& state, Settings& s,
                                                     const SyncStatusView& sync = {},
                                                     std::int64_t now_unix = 0,
                                                     const PalettesPageInput& palettes = {},
                                                     std::span<const CommandEntry> catalogue = {},
                                                     std::span<const KeyEvent> keys = {}) {
  const Settings& drawn_from = s;
  SettingsWindowOutcome out = show_settings_window(state, drawn_from, sync, now_unix, palettes, catalogue, keys);
  if (out.edit) apply_settings_edit(s, *out.edit);
  return out;
}

}  // namespace gustline
