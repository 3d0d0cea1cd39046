/*
 * Draws the list of key bindings and lets the user rebind one by clicking its shortcut and
 * pressing a key. state.capture holds the action that waits for a key and outlives the frame: a
 * button click sets it, and binding_capture_step later takes a key press or cancels. Within a
 * frame the header comes first, then the default list if there is none, the capture step, the
 * conflict note and finally the rows. That order matters, since the step can change the list whose
 * indices the rows carry.
 */
#include "app/ui/settings_window/hotkeys_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <type_traits>

#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/catalogue/search_match.hpp"
#include "app/ui/widgets/shortcut_rows.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

template <class T>
std::string hotkeys_debug_item(const T& v) {
  // bool is tested first because std::to_string would turn it into 1 or 0 rather than a word.
  if constexpr (std::is_same_v<T, bool>)
    return v ? "true" : "false";
  else if constexpr (std::is_enum_v<T>)
    return std::string(variant_name(v));
  else
    return std::to_string(v);
}

// Looks at releases because an ImGui button by default reports its click on release, so a click on
// a row and this test fall in the same frame.
bool hotkeys_clicked_this_frame() {
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
    if (ImGui::IsMouseReleased(b)) return true;
  return false;
}

// The shortcut's button at the right end of its row: "press a key…" and
// drawn selected while its action waits for a key. `waiting` is what the
// row showed when the click came.
void show_binding_shortcut_button(SettingsWindowState& state, const Binding& binding, const BindingRow& row,
                                  bool waiting) {
  const bool capturing = state.capture && *state.capture == binding.action;
  const std::string text = capturing ? "press a key\u2026" : shortcut_label(binding.shortcut);
  const std::string id = text + "###binding " + std::to_string(row.index);  // one widget whatever it shows
  const float width = ImGui::CalcTextSize(text.c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
  // Right-aligned: with the content edge at 500 and a button 120 wide, it starts at 380.
  ImGui::SameLine(std::max(ImGui::GetContentRegionMax().x - width, 0.0f));
  if (capturing) {
    // Highlighted under the pointer too, which rests there after the click.
    const ImVec4 pressed = ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive);
    ImGui::PushStyleColor(ImGuiCol_Button, pressed);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, pressed);
  }
  const bool clicked = ImGui::Button(id.c_str());
  if (capturing) ImGui::PopStyleColor(2);
  note_last_item(row.name + " shortcut");
  if (!clicked) return;
  // A click on the waiting row cancels. The capture step has already cleared state.capture on this
  // same click, so going by that alone the row would look idle and the click would start a new
  // capture.
  if (waiting) {
    state.capture.reset();
  } else {
    state.conflict_note.reset();
    state.capture = binding.action;
  }
}

}  // namespace

// Gives the action's name, with its payload in brackets where it has one. SetMoment shows two
// fields and is handled apart; the requires test finds the types with a payload function, and the
// others show the bare name.
std::string format_palette_action_debug(const PaletteAction& action) {
  return std::visit(
      [](const auto& a) -> std::string {
        using A = std::decay_t<decltype(a)>;
        std::string out(A::kName);
        if constexpr (std::is_same_v<A, pa::SetMoment>) {
          out += "(" + hotkeys_debug_item(a.moment) + ", " + hotkeys_debug_item(a.srv) + ")";
        } else if constexpr (requires { A::payload(a); }) {
          out += "(" + hotkeys_debug_item(A::payload(a)) + ")";
        }
        return out;
      },
      action);
}

// The first catalogue entry with an equal action supplies the title. A palette action that the
// catalogue lacks still gets a row text through the debug form.
std::string binding_action_label(std::span<const CommandEntry> catalogue, const BindingAction& action) {
  if (const auto* palette = std::get_if<ba::Palette>(&action)) {
    for (const auto& entry : catalogue)
      if (entry.action == palette->action) return entry.title;
    return format_palette_action_debug(palette->action);
  }
  return std::string(builtin_action_title(action));
}

KeyboardShortcut captured_shortcut(const KeyPress& press) {
  KeyboardShortcut s;
  s.logical_key = press.key;
  s.modifiers.alt = press.modifiers.alt;
  s.modifiers.shift = press.modifiers.shift;
  s.modifiers.mac_cmd = press.modifiers.mac_cmd;
  // Ctrl and Command are folded into one flag and `ctrl` keeps its default, so a press with either
  // gives the same shortcut.
  s.modifiers.command = press.modifiers.ctrl || press.modifiers.command;
  return s;
}

// Folds ctrl and command as captured_shortcut does, so a binding stored with ctrl matches a
// captured one that has only command set.
bool same_key_shortcut(const KeyboardShortcut& a, const KeyboardShortcut& b) {
  const auto& m = a.modifiers;
  const auto& n = b.modifiers;
  return a.logical_key == b.logical_key && m.alt == n.alt && m.shift == n.shift && m.mac_cmd == n.mac_cmd &&
         (m.ctrl || m.command) == (n.ctrl || n.command);
}

std::vector<BindingRow> binding_rows(std::span<const Binding> bindings, std::string_view filter,
                                     std::span<const CommandEntry> catalogue) {
  std::vector<BindingRow> rows;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    std::string name = binding_action_label(catalogue, bindings[i].action);
    // Keeps the position in the full list: if only the third binding matches the filter, its row
    // still has index 2 and leads back to the right binding.
    if (label_matches_search_query(filter, name).matched) rows.push_back({i, std::move(name)});
  }
  return rows;
}

void binding_capture_step(std::vector<Binding>& keybinds, SettingsWindowState& state,
                          std::span<const KeyPress> presses, bool clicked, std::span<const CommandEntry> catalogue) {
  if (!state.capture) return;
  // Another key wins over an Escape or a click that arrives in the same frame.
  const auto press = std::ranges::find_if(presses, [](const KeyPress& p) { return p.key != LogicalKey::Escape; });
  if (press == presses.end()) {
    const bool escape = std::ranges::any_of(presses, [](const KeyPress& p) { return p.key == LogicalKey::Escape; });
    if (escape || clicked) state.capture.reset();
    return;
  }
  const KeyboardShortcut shortcut = captured_shortcut(*press);
  // A reference into state.capture, so the reset has to wait until after the last use below.
  const BindingAction& action = *state.capture;
  state.conflict_note.reset();
  for (const auto& b : keybinds)
    if (same_key_shortcut(b.shortcut, shortcut) && b.action != action) {
      state.conflict_note = binding_action_label(catalogue, b.action);
      break;
    }
  // Each binding on this key goes, the action's own included. If G belongs to A while B waits, A
  // is named in the note and erased, and B takes G. If G was already B's only binding, it is
  // erased here and appended again below.
  std::erase_if(keybinds, [&](const Binding& b) { return same_key_shortcut(b.shortcut, shortcut); });
  // Searched after the erase, which could have invalidated an iterator found earlier.
  const auto own = std::ranges::find_if(keybinds, [&](const Binding& b) { return b.action == action; });
  if (own != keybinds.end())
    own->shortcut = shortcut;
  else
    keybinds.push_back(Binding{shortcut, action});
  state.capture.reset();
}

void show_binding_header(SettingsWindowState& state, Settings& s) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Filter");
  ImGui::SameLine();
  // The toolkit's default width would push the button out of the drawer.
  const float button = ImGui::CalcTextSize("Reset to defaults").x + ImGui::GetStyle().FramePadding.x * 2;
  // With 400 free, a button 130 wide and a spacing of 8, the filter gets 262.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - button - ImGui::GetStyle().ItemSpacing.x, 80.0f));
  ui_input_text_with_hint("##binding filter", "", &state.binding_filter);
  ImGui::SameLine();
  if (ui_button("Reset to defaults")) {
    // Emptying the list is the whole reset, as show_hotkeys_page fills an empty list with the
    // defaults. The capture and the note go too, because they refer to the old list.
    s.keybinds.clear();
    state.capture.reset();
    state.conflict_note.reset();
  }
}

void show_hotkeys_page(SettingsWindowState& state, Settings& s, std::span<const CommandEntry> catalogue,
                       std::span<const KeyEvent> keys) {
  // What the rows showed when this frame's click came, before the capture
  // step below can end a capture on that same click.
  const std::optional<BindingAction> waiting = state.capture;
  show_binding_header(state, s);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted("Click a shortcut, then press the key you want. Escape cancels \u2014 it always closes "
                         "whatever is in front of you, so it can't be bound.");
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::Separator();
  // An empty list is the defaults, from the frame after "Reset to defaults".
  if (s.keybinds.empty()) s.keybinds = default_keyboard_shortcuts();
  const auto presses = gather_key_presses(ImGui::GetIO(), keys);
  // Runs before the row buttons, so the click that starts a capture is not also taken as the click
  // that cancels it.
  binding_capture_step(s.keybinds, state, presses, hotkeys_clicked_this_frame(), catalogue);
  if (state.conflict_note) {
    const std::string note = "\u201c" + *state.conflict_note + "\u201d lost that key and is now unbound.";
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 170, 60, 255));
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(note.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    note_last_item(note);
  }
  // Built after the capture step. The row buttons change only `state`, so the indices hold for the
  // whole loop.
  const auto rows = binding_rows(s.keybinds, state.binding_filter, catalogue);
  // Unlike EndTable, EndChild is required even when its Begin call returns false.
  if (!ImGui::BeginChild("##binding rows", ImVec2(0, 0), false)) {
    ImGui::EndChild();
    return;
  }
  for (const auto& row : rows) {
    const Binding& binding = s.keybinds[row.index];
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(row.name.c_str());
    note_last_item(row.name);
    show_binding_shortcut_button(state, binding, row, waiting && *waiting == binding.action);
  }
  ImGui::EndChild();
}

}  // namespace gustline
