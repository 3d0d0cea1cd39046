#include "app/frame/window_keys.hpp"

#include <cmath>

#include "app/frame/palette_run.hpp"
#include "app/state/app.hpp"
#include "app/ui/settings_window/settings_window_view.hpp"
#include "app/ui/time_controls/scrubber.hpp"

namespace gustline {
namespace {

// Ctrl, without Alt; Shift may be held (Ctrl++ is Ctrl+Shift+= on many layouts).
bool ctrl_only(const Modifiers& m) {
  return (m.ctrl || m.command) && !m.alt;
}

// The scale one step from the zoom in use, on the 0.05 grid the settings
// slider keeps.
float stepped_ui_scale(float zoom, float step) {
  return clamp_ui_scale(std::round((zoom + step) / 0.05f) * 0.05f);
}

}  // namespace

void window_keys_step(App& app, std::vector<KeyPress>& presses, WindowRequests& requests, ActionHost& host) {
  std::vector<KeyPress> left;
  for (const KeyPress& p : presses) {
    const Modifiers& m = p.modifiers;
    if (p.key == LogicalKey::Space && !(m.ctrl || m.command || m.alt || m.mac_cmd || m.shift)) {
      // Space is the strip's Play button on the active pane.
      if (app.active_pane < app.panes.size())
        apply_scrubber_outcome_to_pane(app.panes[app.active_pane], ScrubberOutcome{.button = ScrubberButton::Play},
                                       app.settings.live_loop_frames);
      continue;
    }
    if (!ctrl_only(p.modifiers)) {
      left.push_back(p);
      continue;
    }
    switch (p.key) {
      case LogicalKey::Q:
        requests.quit = true;
        break;
      case LogicalKey::Comma:
        run_palette_action(app, palette_action::OpenWindow{WindowKind::Settings}, host);
        break;
      case LogicalKey::Equals:
      case LogicalKey::Plus:
        app.settings.ui_scale = stepped_ui_scale(app.ui_zoom, kUiScaleKeyStep);
        break;
      case LogicalKey::Minus:
        app.settings.ui_scale = stepped_ui_scale(app.ui_zoom, -kUiScaleKeyStep);
        break;
      case LogicalKey::Num0:
        app.settings.ui_scale = Settings{}.ui_scale;
        break;
      default:
        left.push_back(p);
    }
  }
  presses = std::move(left);
}

}  // namespace gustline
