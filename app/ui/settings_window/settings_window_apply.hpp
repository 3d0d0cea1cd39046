#pragma once
// The one writer of the record for the settings window: the pages' edit of
// the settings, then every request the window answered (set up again, the
// tour, the account action, a link or folder to open, a pending change, a
// cache row to clear, a palette or sound file to pick, a voice to fetch).

#include <cstddef>

#include "app/actions/action_host.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/settings_window/settings_window_work.hpp"

namespace gustline {

struct AppServices;
struct AppSettings;
struct AppUi;

// Writes the edit's keys of `s` from its values; every other key stays.
void apply_settings_edit(Settings& s, const SettingsEdit& edit);

// What the window's work needs of the record: the runtime, the cache folder
// and its caps, and the colour-table folder while the window is open.
SettingsWorkInput settings_work_input(const AppUi& ui, const AppServices& services, const AppSettings& settings);

// The Sync page's account action: sign in (the link opens off the frame),
// sign out, sync now.
void apply_account_action(AppServices& services, Settings& settings, AccountAction action, ActionHost& host);
// The Alerts page's preview, sound-file pick and voice download.
void apply_alerts_page_outcome(AppUi& ui, AppServices& services, const AlertsPageOutcome& out);

// The window's answer of this frame carried out on the record: the edit,
// the voice found, the window's one-shot flags, then its requests.
void apply_settings_window_outcome(AppUi& ui, AppSettings& settings, AppServices& services,
                                   const SettingsWindowOutcome& out, ActionHost& host);

}  // namespace gustline
