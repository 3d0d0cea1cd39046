#pragma once
// The catalogue as the side panel lists it: the entries matching the search,
// best first; with no search, seven category sections in the user's order
// (the settings' `layer_order`), reordered by dragging a row's icon onto
// another row. Each row is a plain view (icon, colours, the places of its
// marks) that the draw lays out; the draw returns the action chosen and the
// new order, which the panel's apply step takes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/state/command_entry.hpp"

namespace gustline {

using CatalogueColour = std::array<std::uint8_t, 4>;  // straight alpha

// --- row order --------------------------------------------------------------

// True when entry `a` goes before entry `b`: the smaller first position of
// its title in `layer_order` (unlisted titles after all listed ones), then
// featured before not featured, then the entry's `panel_place` (the
// catalogue's order, the overlays' rows the layer list's). Used with a
// stable sort.
bool compare_catalogue_entries(std::span<const std::string> layer_order, std::span<const CommandEntry> catalogue,
                               std::size_t a, std::size_t b);

// --- search and sections -----------------------------------------------------

// Positions of the entries that answer `search`, best first, ties in
// catalogue order (everything, in order, for an empty search): the title
// itself (a window's ellipsis aside), then one of the entry's keyword
// phrases whole, then titles with a word beginning with each searched word,
// then keywords so, then the forgiving match of the title (fewest letters skipped
// first), then descriptions with a word beginning with each searched word
// (a search of three letters or more).
std::vector<std::size_t> catalogue_matches(std::span<const CommandEntry> catalogue, std::string_view search);

struct CatalogueSection {
  std::string_view category;
  std::string header;  // "Radar  (12)"
  std::vector<std::size_t> rows;  // catalogue positions, sorted
  std::vector<std::string> titles;  // of `rows`, in that order
  bool open_by_default = false;
};
// The grouped view: one section per category with matches, in category
// order.
std::vector<CatalogueSection> catalogue_sections(std::span<const CommandEntry> catalogue,
                                                 std::span<const std::size_t> matches,
                                                 std::span<const std::string> layer_order);

// --- rows ------------------------------------------------------------------------

// The icon-font glyph of a title: the first keyword group that occurs in the
// lower-cased title, else the category's glyph.
char32_t catalogue_icon_for(std::string_view title, std::string_view category);
// The glossary term whose acronym (3+ capitals) stands in the upper-cased
// title as a word of its own.
std::optional<std::uint64_t> find_glossary_acronym(std::string_view title);

enum class EntryState : std::uint8_t { Off, On, NotToggle };
EntryState entry_state(const CommandEntry& entry);

struct CatalogueRowView {
  char32_t glyph = 0;
  CatalogueColour title_colour{}, tint{}, icon_colour{};
  std::optional<CatalogueColour> outline;  // the accent at 70 % while on
  std::optional<CatalogueColour> dot;      // toggles only
  std::optional<std::string> shortcut;
  std::optional<std::uint64_t> term;  // glossary marker
  // Offsets left of the row's right edge: the shortcut's right end, the
  // marker's centre, the dot's centre.
  float shortcut_right = 0, marker_centre = 0, dot_centre = 10;
};
CatalogueRowView catalogue_row_view(const CommandEntry& entry, const Rgb& accent);

// Whether a click at (x, y) belongs to the glossary marker centred at
// (mx, my): within 9 points across and 14 down or up, bounds included.
bool catalogue_marker_takes_click(float x, float y, float mx, float my);

// --- reordering -------------------------------------------------------------------

struct PendingMove {
  std::string dragged, target;
  friend bool operator==(const PendingMove&, const PendingMove&) = default;
};
// Takes the move out of `move`; when `dragged` is one of `titles` and not the
// target, the category's order becomes `titles` with `dragged` put just before
// `target` (at the end when the target is not there), and `layer_order` loses
// every title of the category and gains that order at its end.
void apply_pending_move(std::span<const std::string> titles, std::optional<PendingMove>& move,
                        std::vector<std::string>& layer_order);

// --- the list ----------------------------------------------------------------------

struct CatalogueListOutcome {
  std::optional<PaletteAction> action;  // the last row chosen this frame
  std::optional<std::vector<std::string>> layer_order;  // when a drop changed it
};
// Draws the list into the current window; `layer_options` draws the body of
// the Radar section's "Layer options" (nothing when empty).
CatalogueListOutcome draw_layer_catalogue_list(std::span<const CommandEntry> catalogue, std::string_view search,
                                               std::span<const std::string> layer_order, const Rgb& accent,
                                               const std::function<void()>& layer_options = {});

// The drag-and-drop payload type of a catalogue row (its catalogue position).
inline constexpr const char* kCatalogueRowPayload = "gustline.catalogue.row";

}  // namespace gustline
