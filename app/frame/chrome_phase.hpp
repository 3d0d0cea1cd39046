#pragma once
// The App menu's apply step and the settings bundle export, beside the
// dialogs they start, and the accent the chrome and the panel draw with.

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/settings/settings.hpp"
#include "app/ui/panel/app_menu.hpp"
#include "app/ui/chrome/chrome_body.hpp"
#include "app/ui/chrome/window_requests.hpp"

namespace gustline {

struct App;

// The palette files a bundle carries: each non-built-in entry of the
// settings' `palettes` read from its path when it is a regular file of at
// most `kBundlePaletteMaxBytes`; the others are logged and left out.
inline constexpr std::uint64_t kBundlePaletteMaxBytes = 1 << 20;
StringMap bundle_palette_files(const Settings& settings);

// The bundle of the live settings (secrets blanked) saved through the dialog.
void export_settings_bundle(App& app);

void apply_app_menu_outcome(App& app, const AppMenuOutcome& outcome, WindowRequests& window, ActionHost& host);

// The accent: the settings' own, else the theme's.
Rgb chrome_accent(const Settings& settings, bool os_dark);

}  // namespace gustline
