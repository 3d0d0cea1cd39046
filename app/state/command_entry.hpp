#pragma once
// One entry of the command catalogue (everything the window can do, as one
// list for the panel's search, the palette and the field names), and the
// record's cache of the list: built at most once per frame and shared,
// immutable, by everyone who asks within that frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/records.hpp"

namespace gustline {

struct CommandEntry {
  std::string title;
  std::optional<std::string> shortcut;  // the label of the first binding of `action`
  PaletteAction action;
  std::string_view category;     // one of kCatalogueCategories
  std::string_view description;  // static text
  bool featured = false;
  std::optional<bool> toggle_state;  // none for plain commands
  std::string_view keywords{};       // static text: other words people search it by
  // Where the panel's grouped view puts the entry among its category's rows
  // once the user's order and the featured rows are served: the
  // catalogue's order, the overlays' rows as the layer list lays them out.
  std::size_t panel_place = 0;
};

using CommandCatalogue = std::shared_ptr<const std::vector<CommandEntry>>;

// The categories in display order.
inline constexpr std::array<std::string_view, 7> kCatalogueCategories = {
    "Radar", "National", "Severe", "Obs", "Models", "Reference", "Tools"};

struct CommandCatalogueCache {
  std::uint64_t built_at_frame = 0;
  CommandCatalogue list;
};

}  // namespace gustline
