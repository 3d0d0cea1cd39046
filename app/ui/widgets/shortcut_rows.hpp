#pragma once
// Key bindings as the help hub and the cheat sheet list them: a key label
// and a title per binding, built-in actions by their fixed names, palette
// actions by the first catalogue entry with an equal action (a binding whose
// action the catalogue does not list this frame is left out).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/records.hpp"
#include "app/state/command_entry.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

// A catalogue entry's title and category.
struct CommandName {
  std::string title;
  std::string category;
};

// How a frame names bindings: the shortcut's key label and the catalogue's
// entry for a palette action.
struct ShortcutNaming {
  std::function<std::string(const KeyboardShortcut&)> key_label;
  std::function<std::optional<CommandName>(const PaletteAction&)> command;
};

// The naming of a frame: keys by `shortcut_label`, palette actions by the
// first entry of the frame's catalogue with an equal action (the list is
// shared, so the naming stays valid after the frame's cache moves on).
ShortcutNaming catalogue_shortcut_naming(CommandCatalogue catalogue);

// The fixed name of a built-in (non-palette) binding action; empty for a
// palette action.
std::string_view builtin_action_title(const BindingAction& action);

struct ShortcutRow {
  std::string key_label;
  std::string title;
  std::string category;  // "App" for the built-in actions
  bool operator==(const ShortcutRow&) const = default;
};
// Every binding that can be named, in binding order.
std::vector<ShortcutRow> shortcut_rows(std::span<const Binding> bindings, const ShortcutNaming& naming);

// The bindings in effect: the user's list, or the defaults when it is empty.
std::vector<Binding> bindings_in_effect(const std::vector<Binding>& keybinds);

// The bindings in effect named by this frame's catalogue.
std::vector<ShortcutRow> bound_shortcut_rows(AppUi& ui, const AppMapState& map, const AppSettings& settings);

}  // namespace gustline
