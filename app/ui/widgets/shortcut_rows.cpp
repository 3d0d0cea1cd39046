/*
 * Builds the display rows for key bindings from two lookups: fixed titles for built-in actions and
 * a catalogue search for palette actions. The lookups travel as a pair of functions, so the row
 * builder itself needs no catalogue and can be run with others. The last function joins the steps
 * for one frame.
 */
#include "app/ui/widgets/shortcut_rows.hpp"

#include <type_traits>

#include "app/actions/key_actions.hpp"
#include "app/state/app_settings.hpp"
#include "app/ui/catalogue/command_registry.hpp"

namespace gustline {

// Resolved by the type held in the variant, one return per listed type. A type not in the list,
// the palette action included, falls through to the empty view, which callers have to expect.
std::string_view builtin_action_title(const BindingAction& action) {
  return std::visit(
      [](const auto& a) -> std::string_view {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ba::TiltUp>) return "Tilt up";
        if constexpr (std::is_same_v<A, ba::TiltDown>) return "Tilt down";
        if constexpr (std::is_same_v<A, ba::OpenSiteDialog>) return "Change radar site";
        if constexpr (std::is_same_v<A, ba::ToggleAlertPanel>) return "Alerts panel";
        if constexpr (std::is_same_v<A, ba::ToggleObs>) return "Streamer (OBS) mode";
        if constexpr (std::is_same_v<A, ba::ToggleObsTour>) return "Streamer auto-tour";
        if constexpr (std::is_same_v<A, ba::ToggleDrawer>) return "Layers drawer";
        if constexpr (std::is_same_v<A, ba::StepBack>) return "Previous frame";
        if constexpr (std::is_same_v<A, ba::StepForward>) return "Next frame";
        if constexpr (std::is_same_v<A, ba::Fullscreen>) return "Fullscreen";
        if constexpr (std::is_same_v<A, ba::CommandSearch>) return "Search commands";
        if constexpr (std::is_same_v<A, ba::CheatSheet>) return "Keyboard shortcuts";
        if constexpr (std::is_same_v<A, ba::ToggleMute>) return "Mute audio alerts";
        return {};
      },
      action);
}

ShortcutNaming catalogue_shortcut_naming(CommandCatalogue catalogue) {
  ShortcutNaming n;
  n.key_label = [](const KeyboardShortcut& s) { return shortcut_label(s); };
  // The closure owns its catalogue handle, so the naming may outlive the call that made it. A null
  // catalogue names nothing.
  n.command = [catalogue = std::move(catalogue)](const PaletteAction& a) -> std::optional<CommandName> {
    if (!catalogue) return std::nullopt;
    // Linear search in catalogue order; when two entries hold an equal action, the earlier one
    // gives the name.
    for (const auto& e : *catalogue)
      if (e.action == a) return CommandName{e.title, std::string(e.category)};
    return std::nullopt;
  };
  return n;
}

std::vector<ShortcutRow> shortcut_rows(std::span<const Binding> bindings, const ShortcutNaming& naming) {
  std::vector<ShortcutRow> rows;
  for (const auto& b : bindings) {
    ShortcutRow row;
    if (const auto* palette = std::get_if<ba::Palette>(&b.action)) {
      // Without a `command` function no palette action has a name, and all those bindings are
      // skipped.
      const auto name = naming.command ? naming.command(palette->action) : std::nullopt;
      if (!name) continue;
      row.title = name->title;
      row.category = name->category;
    } else {
      row.title = std::string(builtin_action_title(b.action));
      row.category = "App";
    }
    // A missing label function leaves the key label empty but keeps the row.
    row.key_label = naming.key_label ? naming.key_label(b.shortcut) : std::string();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Binding> bindings_in_effect(const std::vector<Binding>& keybinds) {
  // An empty list selects the defaults, so it cannot express having no shortcuts at all.
  return keybinds.empty() ? default_keyboard_shortcuts() : keybinds;
}

std::vector<ShortcutRow> bound_shortcut_rows(AppUi& ui, const AppMapState& map, const AppSettings& settings) {
  // The catalogue is built anew on each call, so the rows follow the current state and should not
  // be kept across frames.
  return shortcut_rows(active_key_bindings(settings.settings),
                       catalogue_shortcut_naming(build_command_registry(ui, map, settings)));
}

}  // namespace gustline
