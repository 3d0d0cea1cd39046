/*
 * Turns the frame's key events into logical presses and matches them against a binding table.
 * gather_key_presses resolves each event's slot or character and leaves out what a focused text
 * field or keyboard navigation claims. take_bound_actions then runs over that list and keeps only
 * the presses no binding matched. typed_ahead_from reads the same events by index, so a press's
 * `event` can tell it where to start. Nothing here is kept between frames; the text field checks
 * read ImGui's current context.
 */
#include "app/actions/key_actions.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions/keyboard_nav.hpp"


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

// Relies on LogicalKey numbering digits, letters and F-keys in unbroken runs: Num1 plus 2 has to
// be Num3.
LogicalKey key_offset(LogicalKey first, int n) {
  return static_cast<LogicalKey>(static_cast<int>(first) + n);
}

// Ctrl is the command modifier here: a binding asks for it either way.
bool key_modifiers_match(const Modifiers& want, const Modifiers& held) {
  // The match is exact: a binding that asks for neither Ctrl nor command refuses a press with Ctrl
  // held, so plain K and Ctrl+K stay apart.
  return want.alt == held.alt && want.shift == held.shift && (want.ctrl || want.command) == held.ctrl &&
         want.mac_cmd == held.mac_cmd;
}


}  // namespace

std::vector<Binding> default_keyboard_shortcuts() {
  using K = LogicalKey;
  namespace pa = palette_action;
  std::vector<Binding> out;
  out.reserve(25);
  // The number keys from 1, one per moment.
  for (std::size_t i = 0; i < dezova::kMomentCount; ++i)
    out.push_back(key_binding(key_offset(K::Num1, static_cast<int>(i)),
                              ba::Palette{pa::SetMoment{dezova::kAllMoments[i], false}}));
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
  // Asks for no Shift, since gather_key_presses clears it on a typed '?'.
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
  std::vector<KeyPress> left;
  for (const KeyPress& p : presses) {
    bool matched = false;
    for (const Binding& b : bindings) {
      if (p.key != b.shortcut.logical_key || !key_modifiers_match(b.shortcut.modifiers, p.modifiers)) continue;
      matched = true;
      // No break here: two bindings on the same key both act, in table order.
      actions.push_back(b.action);
    }
    if (!matched) left.push_back(p);
  }
  presses = std::move(left);
  return actions;
}

namespace {

// `slot` must not be negative: KeyMap holds -1 for a key the backend did not map, and a slot of -1
// would match it.
std::optional<LogicalKey> logical_key_of_slot(const ImGuiIO& io, int slot) {
  using K = LogicalKey;
  static constexpr std::pair<ImGuiKey, LogicalKey> kNamed[] = {
      {ImGuiKey_LeftArrow, K::ArrowLeft}, {ImGuiKey_RightArrow, K::ArrowRight}, {ImGuiKey_UpArrow, K::ArrowUp},
      {ImGuiKey_DownArrow, K::ArrowDown}, {ImGuiKey_PageUp, K::PageUp},         {ImGuiKey_PageDown, K::PageDown},
      {ImGuiKey_Home, K::Home},           {ImGuiKey_End, K::End},               {ImGuiKey_Escape, K::Escape},
      {ImGuiKey_Enter, K::Enter},         {ImGuiKey_Tab, K::Tab},               {ImGuiKey_Space, K::Space},
      {ImGuiKey_Delete, K::Delete},       {ImGuiKey_Backspace, K::Backspace},
  };
  for (const auto& [imgui_key, key] : kNamed)
    if (io.KeyMap[imgui_key] == slot) return key;
  // The punctuation of the window's own keys (Ctrl+, Ctrl+= Ctrl+-) and
  // the keypad's plus, minus and zero.
  static constexpr std::pair<int, LogicalKey> kPunctuation[] = {
      {44, K::Comma}, {45, K::Minus}, {61, K::Equals}, {333, K::Minus}, {334, K::Plus}, {320, K::Num0}};
  for (const auto& [code, key] : kPunctuation)
    if (slot == code) return key;
  // Slot 51 is three past kKeySlotNum0 and becomes Num3; letters and F-keys are found the same
  // way.
  if (slot >= kKeySlotNum0 && slot < kKeySlotNum0 + 10) return key_offset(K::Num0, slot - kKeySlotNum0);
  if (slot >= kKeySlotA && slot < kKeySlotA + 26) return key_offset(K::A, slot - kKeySlotA);
  if (slot >= kKeySlotF1 && slot < kKeySlotF1 + 25) return key_offset(K::F1, slot - kKeySlotF1);
  return std::nullopt;
}

}  // namespace

bool text_field_has_keyboard(const ImGuiIO& io) {
  if (io.WantTextInput) return true;
  // A field that took the keyboard in this frame (a click on a number field
  // turns it into a text field) says so only from the next frame on.
  const ImGuiContext* g = ImGui::GetCurrentContext();
  // ImGui leaves this at -1 while nothing has asked, so a plain truth test would report a field in
  // such frames.
  return g && g->WantTextInputNextFrame == 1;
}

// InputTextState keeps the last edited field's data after it loses the keyboard, so its flags
// count only while its ID is the active item's.
bool text_field_is_multiline() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g && g->ActiveId != 0 && g->InputTextState.ID == g->ActiveId &&
         (g->InputTextState.Flags & ImGuiInputTextFlags_Multiline) != 0;
}

// The order of the tests decides: Escape, the page keys and the F-keys are settled before
// modifiers are looked at. With a field focused, A and Ctrl+A are the field's while Ctrl+K stays a
// shortcut. A typed '?' counts as text, so it does not open the cheat sheet.
bool press_belongs_to_text_field(const KeyPress& p, bool multiline) {
  using K = LogicalKey;
  const int k = static_cast<int>(p.key);
  if (p.key == K::Escape) return false;
  if (p.key == K::PageUp || p.key == K::PageDown) return multiline;
  if (k >= static_cast<int>(K::F1) && k <= static_cast<int>(K::F35)) return false;
  const Modifiers& m = p.modifiers;
  if (!(m.ctrl || m.command || m.alt || m.mac_cmd)) return true;
  // Comes before the switch so that Ctrl+Alt+A is not taken for the editing chord Ctrl+A.
  if (m.alt) return false;
  switch (p.key) {
    case K::A: case K::C: case K::V: case K::X: case K::Y: case K::Z:
    case K::ArrowLeft: case K::ArrowRight: case K::ArrowUp: case K::ArrowDown:
    case K::Home: case K::End: case K::Backspace: case K::Delete:
      return true;
    default:
      return false;
  }
}

// Modifiers are not looked at, so Shift+Tab and Ctrl with an arrow are navigation's too.
bool press_belongs_to_navigation(const KeyPress& p) {
  using K = LogicalKey;
  switch (p.key) {
    case K::ArrowLeft: case K::ArrowRight: case K::ArrowUp: case K::ArrowDown:
    case K::Tab: case K::Space: case K::Enter:
      return true;
    default:
      return false;
  }
}

std::vector<KeyPress> gather_key_presses(const ImGuiIO& io, std::span<const KeyEvent> events) {
  std::vector<KeyPress> out;
  const bool field = text_field_has_keyboard(io);
  const bool multiline = field && text_field_is_multiline();
  const bool navigating = keyboard_navigating(io);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const KeyEvent& e = events[i];
    KeyPress press;
    if (e.slot < 0) {
      // The character carries its Shift: the binding is matched without it.
      if (e.character != '?') continue;
      // '?' is the one character read here; other typed keys are matched by their slot events, and
      // reading their characters as well could act twice.
      press = {LogicalKey::Questionmark, e.modifiers, i};
      press.modifiers.shift = false;
    } else if (const auto key = logical_key_of_slot(io, e.slot)) {
      press = {*key, e.modifiers, i};
    } else {
      continue;
    }
    if (field && press_belongs_to_text_field(press, multiline)) continue;
    if (navigating && press_belongs_to_navigation(press)) continue;
    out.push_back(press);
  }
  return out;
}

// For K, L, Enter, X the result is the text "kl" with `enter` set, and the X is dropped. A `from`
// at or past the end gives an empty result.
TypedAhead typed_ahead_from(const ImGuiIO& io, std::span<const KeyEvent> events, std::size_t from) {
  TypedAhead out;
  for (std::size_t i = from; i < events.size(); ++i) {
    const KeyEvent& e = events[i];
    if (e.slot >= 0) {
      const Modifiers& m = e.modifiers;
      // Shift is not tested, so Shift+Enter ends the text as well.
      if (logical_key_of_slot(io, e.slot) == LogicalKey::Enter && !(m.ctrl || m.command || m.alt || m.mac_cmd)) {
        out.enter = true;
        break;
      }
      continue;
    }
    // Control characters are the field's own keys, not text.
    if (e.character >= 0x20 && e.character != 0x7F) {
      // Room for the four bytes of the longest UTF-8 character and the closing zero.
      char utf8[5];
      out.text += ImTextCharToUtf8(utf8, e.character);
    }
  }
  return out;
}

}  // namespace gustline
