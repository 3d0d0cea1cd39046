#include "app/actions/key_actions.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/actions/palette_actions.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"

namespace gustline {
namespace {

namespace ba = binding_action;

// The GLFW key codes the window's backend writes into ImGui's key slots.
constexpr int kKeySlotNum0 = 48, kKeySlotA = 65, kKeySlotF1 = 290;

Binding key_binding(LogicalKey key, BindingAction action, bool command = false) {
  Binding b;
  b.shortcut.logical_key = key;
  b.shortcut.modifiers.command = command;
  b.action = std::move(action);
  return b;
}

LogicalKey key_offset(LogicalKey first, int n) {
  return static_cast<LogicalKey>(static_cast<int>(first) + n);
}

// Ctrl is the command modifier here: a binding asks for it either way.
bool key_modifiers_match(const Modifiers& want, const Modifiers& held) {
  return want.alt == held.alt && want.shift == held.shift && (want.ctrl || want.command) == held.ctrl &&
         want.mac_cmd == held.mac_cmd;
}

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

void key_open_drawer(App& app) {
  app.panel_open = true;
  overlay_on(app.overlays, OverlayKind::AlertPanel) = false;
  app.focus_panel_search = true;
}

}  // namespace

std::vector<Binding> default_keyboard_shortcuts() {
  using K = LogicalKey;
  namespace pa = palette_action;
  std::vector<Binding> out;
  out.reserve(25);
  for (int i = 0; i < 7; ++i)
    out.push_back(key_binding(key_offset(K::Num1, i),
                              ba::Palette{pa::SetMoment{static_cast<dezova::Moment>(i), false}}));
  out.push_back(key_binding(K::PageUp, ba::TiltUp{}));
  out.push_back(key_binding(K::PageDown, ba::TiltDown{}));
  out.push_back(key_binding(K::F3, ba::OpenSiteDialog{}));
  out.push_back(key_binding(K::F5, ba::Palette{pa::Reload{}}));
  out.push_back(key_binding(K::Z, ba::Palette{pa::CycleBasemap{}}));
  out.push_back(key_binding(K::A, ba::ToggleAlertPanel{}));
  out.push_back(key_binding(K::F7, ba::ToggleDrawer{}));
  out.push_back(key_binding(K::L, ba::ToggleDrawer{}));
  out.push_back(key_binding(K::ArrowLeft, ba::StepBack{}));
  out.push_back(key_binding(K::ArrowRight, ba::StepForward{}));
  out.push_back(key_binding(K::F8, ba::ToggleObs{}));
  out.push_back(key_binding(K::F9, ba::ToggleObsTour{}));
  out.push_back(key_binding(K::R, ba::Palette{pa::InstantReplay{}}));
  out.push_back(key_binding(K::M, ba::ToggleMute{}));
  out.push_back(key_binding(K::F11, ba::Fullscreen{}));
  out.push_back(key_binding(K::Questionmark, ba::CheatSheet{}));
  out.push_back(key_binding(K::F1, ba::Palette{pa::OpenWindow{WindowKind::Help}}));
  out.push_back(key_binding(K::K, ba::CommandSearch{}, true));
  return out;
}

std::vector<Binding> active_key_bindings(const Settings& settings) {
  return settings.keybinds.empty() ? default_keyboard_shortcuts() : settings.keybinds;
}

std::vector<BindingAction> take_bound_actions(std::span<const Binding> bindings,
                                              std::vector<KeyPress>& presses) {
  std::vector<BindingAction> actions;
  std::vector<bool> taken(presses.size(), false);
  for (const Binding& b : bindings) {
    bool matched = false;
    for (std::size_t i = 0; i < presses.size(); ++i) {
      if (presses[i].key != b.shortcut.logical_key ||
          !key_modifiers_match(b.shortcut.modifiers, presses[i].modifiers))
        continue;
      matched = true;
      taken[i] = true;
    }
    if (matched) actions.push_back(b.action);
  }
  std::size_t w = 0;
  for (std::size_t i = 0; i < presses.size(); ++i)
    if (!taken[i]) presses[w++] = presses[i];
  presses.resize(w);
  return actions;
}

std::vector<KeyPress> gather_key_presses(const ImGuiIO& io) {
  std::vector<KeyPress> out;
  if (io.WantTextInput) return out;
  const Modifiers held{.alt = io.KeyAlt,
                       .ctrl = io.KeyCtrl,
                       .shift = io.KeyShift,
                       .mac_cmd = io.KeySuper,
                       .command = io.KeyCtrl};
  const auto pressed = [&](int slot) {
    return slot >= 0 && slot < int(IM_ARRAYSIZE(io.KeysDown)) && io.KeysDown[slot] &&
           io.KeysDownDuration[slot] == 0.0f;
  };
  const auto named = [&](ImGuiKey k, LogicalKey key) {
    if (pressed(io.KeyMap[k])) out.push_back({key, held});
  };
  using K = LogicalKey;
  named(ImGuiKey_LeftArrow, K::ArrowLeft);
  named(ImGuiKey_RightArrow, K::ArrowRight);
  named(ImGuiKey_UpArrow, K::ArrowUp);
  named(ImGuiKey_DownArrow, K::ArrowDown);
  named(ImGuiKey_PageUp, K::PageUp);
  named(ImGuiKey_PageDown, K::PageDown);
  named(ImGuiKey_Home, K::Home);
  named(ImGuiKey_End, K::End);
  named(ImGuiKey_Escape, K::Escape);
  named(ImGuiKey_Enter, K::Enter);
  named(ImGuiKey_Tab, K::Tab);
  named(ImGuiKey_Space, K::Space);
  named(ImGuiKey_Delete, K::Delete);
  named(ImGuiKey_Backspace, K::Backspace);
  for (int i = 0; i < 10; ++i)
    if (pressed(kKeySlotNum0 + i)) out.push_back({key_offset(K::Num0, i), held});
  for (int i = 0; i < 26; ++i)
    if (pressed(kKeySlotA + i)) out.push_back({key_offset(K::A, i), held});
  for (int i = 0; i < 25; ++i)
    if (pressed(kKeySlotF1 + i)) out.push_back({key_offset(K::F1, i), held});
  // The character carries its Shift: the binding is matched without it.
  for (int i = 0; i < io.InputQueueCharacters.Size; ++i) {
    if (io.InputQueueCharacters[i] != '?') continue;
    Modifiers m = held;
    m.shift = false;
    out.push_back({K::Questionmark, m});
  }
  return out;
}

void handle_frame_shortcuts(App& app, const BindingAction& action, ActionHost& host) {
  Pane& pane = active_pane(app);
  bool& alerts_tab = overlay_on(app.overlays, OverlayKind::AlertPanel);
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ba::Palette>) {
          run_palette_action(app, a.action, host);
        } else if constexpr (std::is_same_v<A, ba::TiltUp>) {
          if (pane.scan && pane.tilt + 1 < pane.scan->tilt_count) ++pane.tilt;
        } else if constexpr (std::is_same_v<A, ba::TiltDown>) {
          if (pane.tilt > 0) --pane.tilt;
        } else if constexpr (std::is_same_v<A, ba::OpenSiteDialog>) {
          if (!app.site_dialog) app.site_dialog = SiteDialogState{};
        } else if constexpr (std::is_same_v<A, ba::ToggleAlertPanel>) {
          app.panel_open = app.panel_open ? !alerts_tab : true;
          alerts_tab = true;
        } else if constexpr (std::is_same_v<A, ba::ToggleObs>) {
          app.streamer_mode = !app.streamer_mode;
          if (!app.streamer_mode) app.streamer_tour = false;
        } else if constexpr (std::is_same_v<A, ba::ToggleObsTour>) {
          app.streamer_tour = !app.streamer_tour;
          app.tour_last_step.reset();
          if (app.streamer_tour) app.streamer_mode = true;
        } else if constexpr (std::is_same_v<A, ba::ToggleDrawer>) {
          // Open on its layers tab it closes, as the key's name says; from the
          // alerts tab or closed it opens on the layers.
          if (app.panel_open && !alerts_tab)
            app.panel_open = false;
          else
            key_open_drawer(app);
        } else if constexpr (std::is_same_v<A, ba::StepBack>) {
          key_step_frame(pane, -1);
        } else if constexpr (std::is_same_v<A, ba::StepForward>) {
          key_step_frame(pane, +1);
        } else if constexpr (std::is_same_v<A, ba::Fullscreen>) {
          app.fullscreen_request = !app.fullscreen;
        } else if constexpr (std::is_same_v<A, ba::CommandSearch>) {
          app.panel_search_text.clear();
          key_open_drawer(app);
        } else if constexpr (std::is_same_v<A, ba::CheatSheet>) {
          app.cheat_sheet_open = !app.cheat_sheet_open;
        } else if constexpr (std::is_same_v<A, ba::ToggleMute>) {
          app.settings.mute_alerts = !app.settings.mute_alerts;
          push_status_toast(app, app.settings.mute_alerts ? "Audio alerts muted" : "Audio alerts unmuted",
                            ToastKind::Info);
        }
      },
      action);
}

std::vector<KeyPress> run_key_bindings(App& app, const ImGuiIO& io, ActionHost& host) {
  auto presses = gather_key_presses(io);
  if (presses.empty()) return presses;
  const auto bindings = active_key_bindings(app.settings);
  for (const auto& action : take_bound_actions(bindings, presses)) handle_frame_shortcuts(app, action, host);
  return presses;
}

}  // namespace gustline
