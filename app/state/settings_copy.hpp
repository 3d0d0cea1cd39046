#pragma once
// The live settings against the copy last written: the frame's check once a
// second and the window's save hook every 30 s and at exit write
// settings.json only when the two differ.
//
// Writes run off the frame thread (settings_saves.hpp); the copy becomes the
// one written when its write answers. A write that fails keeps the old copy,
// so the difference stays: the window says so, and the write is tried again
// at the next change, or with no change no sooner than kSettingsRetryDelay
// later (a full disk is not hammered every second). The file itself is
// replaced whole or not at all.

#include <chrono>
#include <string>

#include "app/settings/settings.hpp"
#include "app/state/app_map.hpp"

namespace gustline {

struct AppAlerts;
struct AppServices;
struct AppSettings;
struct AppUi;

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

// Hands the live settings to the off-frame writer: every save of the window
// goes through this (the frame never writes the file itself). The writer
// runs on the services' runtime and asks for a repaint when it answers.
void request_settings_save(AppSettings& settings, const AppServices& services);
// The same, with a toast once the write answers: `saved` when the file holds
// it, else `failed` with the reason.
void request_settings_save_with_toast(AppUi& app, AppSettings& settings, AppServices& services,
                                      std::string saved, std::string failed);
// Takes the writer's answers: a written copy becomes the saved one and ends
// a failure notice; a failed write sets `settings_save_failure` and the
// retry delay.
void take_settings_save_answers(AppUi& app, AppSettings& settings, Instant now);

// The frame's check: takes the writer's answers; at most once per
// kSettingsCheckInterval it rebuilds `overlays_on`, and when the settings
// differ from the copy it re-installs the colour tables if the palettes
// changed and hands the settings to the writer.
void save_settings_if_changed(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                              Instant now);

// The save hook: remembers the active pane's view in `last_view` (unless a
// start view is set), mirrors the held notifications into `quiet_pending`,
// and hands the settings to the writer when they differ from the copy. The
// close then waits for the writer (`app.settings_saves.wait_idle()`).
void save_app_state(AppMapState& map, AppSettings& settings, AppAlerts& alerts, AppServices& services);

}  // namespace gustline
