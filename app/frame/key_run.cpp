#include "app/frame/key_run.hpp"

#include <imgui.h>

#include <optional>

#include "app/actions/palette_actions.hpp"
#include "app/frame/palette_run.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/settings/alert_mute.hpp"
#include "app/state/app.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "app/ui/widgets/panel_front.hpp"
#include "app/ui/tour/tour_view.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

namespace ba = binding_action;

void key_step_frame(Pane& p, int delta) {
  p.playing = false;
  p.loop_range_on = false;
  const std::size_t n = p.frame_keys.size();
  if (n == 0) return;
  const std::int64_t last = std::int64_t(n + p.pending_frames) - 1;
  const std::int64_t k = std::clamp<std::int64_t>(std::int64_t(p.frame_cursor) + delta, 0, last);
  p.frame_cursor = std::size_t(k);
  p.live = std::size_t(k) + 1 == n;
}

// The panel comes over the cheat sheet too: the sheet takes the focus
// every frame it shows, so under it the search would never get the keys.
void key_open_drawer(App& app) {
  app.ui->cheat_sheet->open = false;
  open_panel_search(*app.ui);
  overlay_on(app.overlays, OverlayKind::AlertPanel) = false;
}

// A letter that opens the drawer leaves its search alone: a field that took
// the keys would take that letter's second press as text, and the key would
// no longer close what it opened. The panel has the keys for the arrows.
void key_open_drawer_unfocused(App& app) {
  app.ui->cheat_sheet->open = false;
  bring_panel_to_front(*app.ui);
  app.ui->panel->focus_window = true;
  overlay_on(app.overlays, OverlayKind::AlertPanel) = false;
}

// R again stops the replay it started: the loop halts on the frame it shows.
void key_instant_replay(App& app, ActionHost& host) {
  Pane& pane = active_pane(app);
  if (pane.playing) {
    pane.playing = false;
    return;
  }
  run_palette_action(app, palette_action::InstantReplay{}, host);
}

// A press of a key that types a character: no Ctrl, Alt or command key.
bool key_types_text(const KeyPress& p) {
  const Modifiers& m = p.modifiers;
  return !(m.ctrl || m.command || m.alt || m.mac_cmd) && press_belongs_to_text_field(p) &&
         p.key != LogicalKey::Enter && p.key != LogicalKey::Tab;
}

// While the tour's card shows, the arrows walk it and step no frames. The
// card stands in front of everything, so they are its own even where a
// window's focus ring or a text field would take them (the search that
// started the tour keeps the keyboard).
void walk_tour_with_arrows(App& app, const ImGuiIO& io, std::span<const KeyEvent> keys,
                           std::vector<KeyPress>& presses) {
  if (!tour_card_shows(*app.ui)) return;
  for (const KeyEvent& e : keys) {
    if (e.slot < 0) continue;
    std::optional<LogicalKey> key;
    if (e.slot == io.KeyMap[ImGuiKey_RightArrow]) key = LogicalKey::ArrowRight;
    if (e.slot == io.KeyMap[ImGuiKey_LeftArrow]) key = LogicalKey::ArrowLeft;
    if (key) apply_tour_action(app.ui->tour, tour_key_action(*key, e.modifiers));
    if (!tour_card_shows(*app.ui)) break;
  }
  std::erase_if(presses, [](const KeyPress& p) { return tour_key_action(p.key, p.modifiers) != TourAction::None; });
}

}  // namespace

void handle_frame_shortcuts(App& app, const BindingAction& action, ActionHost& host, bool typing_key) {
  Pane& pane = active_pane(app);
  bool& alerts_tab = overlay_on(app.overlays, OverlayKind::AlertPanel);
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ba::Palette>) {
          if (std::holds_alternative<palette_action::InstantReplay>(a.action))
            key_instant_replay(app, host);
          else
            run_palette_action(app, a.action, host);
        } else if constexpr (std::is_same_v<A, ba::TiltUp>) {
          step_pane_tilt(pane, 1);
        } else if constexpr (std::is_same_v<A, ba::TiltDown>) {
          step_pane_tilt(pane, -1);
        } else if constexpr (std::is_same_v<A, ba::OpenSiteDialog>) {
          open_site_dialog(*app.ui);
        } else if constexpr (std::is_same_v<A, ba::ToggleAlertPanel>) {
          app.ui->cheat_sheet->open = false;
          if (panel_in_front(*app.ui) && alerts_tab)
            app.ui->panel->open = false;
          else {
            bring_panel_to_front(*app.ui);
            app.ui->panel->focus_window = true;
          }
          alerts_tab = true;
        } else if constexpr (std::is_same_v<A, ba::ToggleObs>) {
          app.ui->streamer_mode = !app.ui->streamer_mode;
          if (!app.ui->streamer_mode) app.ui->streamer_tour = false;
        } else if constexpr (std::is_same_v<A, ba::ToggleObsTour>) {
          app.ui->streamer_tour = !app.ui->streamer_tour;
          app.ui->tour_last_step.reset();
          if (app.ui->streamer_tour) app.ui->streamer_mode = true;
        } else if constexpr (std::is_same_v<A, ba::ToggleDrawer>) {
          // In front on its layers tab it closes, as the key's name says; from
          // the alerts tab, closed or under a drawer page it opens on the layers.
          if (panel_in_front(*app.ui) && !alerts_tab)
            app.ui->panel->open = false;
          else if (typing_key)
            key_open_drawer_unfocused(app);
          else
            key_open_drawer(app);
        } else if constexpr (std::is_same_v<A, ba::StepBack>) {
          key_step_frame(pane, -1);
        } else if constexpr (std::is_same_v<A, ba::StepForward>) {
          key_step_frame(pane, +1);
        } else if constexpr (std::is_same_v<A, ba::Fullscreen>) {
          app.ui->fullscreen_request = !app.ui->fullscreen;
        } else if constexpr (std::is_same_v<A, ba::CommandSearch>) {
          app.ui->panel->search_text.clear();
          key_open_drawer(app);
        } else if constexpr (std::is_same_v<A, ba::CheatSheet>) {
          app.ui->cheat_sheet->open = !app.ui->cheat_sheet->open;
        } else if constexpr (std::is_same_v<A, ba::ToggleMute>) {
          set_alerts_muted(app.settings, !app.settings.mute_alerts);
          push_status_toast(app, app.settings.mute_alerts ? "Audio alerts muted" : "Audio alerts unmuted",
                            ToastKind::Info);
        }
      },
      action);
}

std::vector<KeyPress> run_key_bindings(App& app, const ImGuiIO& io, std::span<const KeyEvent> keys,
                                       ActionHost& host) {
  auto presses = gather_key_presses(io, keys);
  walk_tour_with_arrows(app, io, keys, presses);
  PanelState& panel = app.ui->panel;
  // From a request for the search on, what is typed is the search's until
  // its field has the keyboard: the letters no shortcut, their characters
  // held for the field.
  std::optional<std::size_t> typed_from;
  if (panel.awaiting_search) typed_from = 0;
  const auto bindings = active_key_bindings(app.settings);
  std::vector<KeyPress> left;
  for (const KeyPress& press : presses) {
    if (typed_from && press_belongs_to_text_field(press)) continue;
    std::vector<KeyPress> one{press};
    const bool typing_key = key_types_text(press);
    for (const auto& action : take_bound_actions(bindings, one)) {
      handle_frame_shortcuts(app, action, host, typing_key);
      if (!typed_from && panel.awaiting_search) {
        // The character a letter key typed as it opened the search is the
        // key's, not the search's.
        std::size_t from = press.event + 1;
        if (typing_key && from < keys.size() && keys[from].slot < 0) ++from;
        typed_from = from;
      }
    }
    left.insert(left.end(), one.begin(), one.end());
  }
  // Once an Enter is held, what follows it is not the search's.
  if (typed_from && panel.awaiting_search && !panel.enter_typed_ahead) {
    TypedAhead typed = typed_ahead_from(io, keys, *typed_from);
    panel.typed_ahead += typed.text;
    panel.enter_typed_ahead = typed.enter;
  }
  return left;
}

}  // namespace gustline
