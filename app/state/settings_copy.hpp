#pragma once
// The live settings against the copy last written: the frame's check once a
// second and the window's save hook every 30 s and at exit write
// settings.json only when the two differ.
//
// A write that fails keeps the old copy, so the difference stays and the
// write is tried again, no sooner than kSettingsRetryDelay later (a full
// disk is not hammered every second). The file itself is replaced whole or
// not at all.

#include <chrono>

#include "app/state/app.hpp"

namespace gustline {

inline constexpr std::chrono::seconds kSettingsCheckInterval{1};
inline constexpr std::chrono::seconds kSettingsRetryDelay{30};
inline constexpr std::chrono::seconds kAutoSaveInterval{30};

// The deep copy every owned copy of the settings is made with.
inline Settings clone_settings(const Settings& s) {
  return s;
}

// `overlays_on` rebuilt from the switches, in kind order, without
// LinkCameras and MiniLoop.
StringList overlay_names(const OverlaySwitches& switches);
// Switches on every kind `names` names (exactly); turns none off. Returns
// whether a kind of the warning overlay list was among them.
bool switch_on_named_overlays(OverlaySwitches& switches, const StringList& names);

// The frame's check: at most once per kSettingsCheckInterval it rebuilds
// `overlays_on`, and when the settings differ from the copy it re-installs
// the colour tables if the palettes changed, writes the file and takes a
// new copy (only after a successful write).
void save_settings_if_changed(App& app, Instant now);

// The save hook: remembers the active pane's view in `last_view` (unless a
// start view is set), mirrors the held notifications into `quiet_pending`,
// and writes the file when the settings differ from the copy. It leaves the
// copy alone: the frame's next check takes it.
void save_app_state(App& app);

}  // namespace gustline
