#pragma once
// The frame's chrome phase: the window chrome, the pill and the streamer
// hint drawn from their view (their outcome applied at the chrome's Apply
// row, its window requests handed to the shell), and the caption stamp's card. The App menu's apply step
// and the settings bundle export live here, beside the dialogs they start.

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/settings/settings.hpp"
#include "app/ui/chrome/app_menu.hpp"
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

struct ChromeFrame {
  bool decorated = false;
  bool maximised = false;
  bool os_dark = true;
};
ChromeOutcome chrome_phase(const App& app, const ChromeFrame& frame);

// The caption card over the view while a captioned capture waits (also in
// streamer mode); its countdown steps at the caption stamp's Apply row.
std::optional<CaptionStampOutcome> caption_stamp_phase(const App& app, std::uint32_t accent, bool dark);

}  // namespace gustline
