// The panel's overlay rows: laid out from the map pane's layer list (its
// switches' order, pins where the users' order differs) and, for the real
// list, the order the panel has always shown them in.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/pane/overlays/pane_layer_switches.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/catalogue/catalogue_list.hpp"
#include "app/ui/catalogue/command_registry.hpp"

namespace gustline {
namespace {

using O = OverlayKind;

std::vector<std::string_view> titles_of(std::span<const OverlayRowDescription> described,
                                        const std::vector<std::size_t>& rows) {
  std::vector<std::string_view> out;
  for (const std::size_t r : rows) out.push_back(described[r].title);
  return out;
}

// A small list of descriptions: the walk, not the table, orders each
// category; a pin holds its place whatever the walk.
TEST(PanelOverlayRows, EachCategoryFollowsTheWalkAndPinsKeepTheirPlace) {
  const OverlayRowDescription described[] = {
      {"fires", "", "Severe", O::Fires, false},
      {"cells", "", "Severe", O::Cells, false},
      {"gauges", "", "Obs", O::Gauges, false},
      {"alerts", "", "Severe", O::Alerts, true, 0},
      {"rings", "", "Elsewhere", O::RangeRings, false},
      {"tbss", "", "Severe", O::Tbss, false, 9},
  };
  using V = std::vector<std::string_view>;
  struct Case {
    const char* name;
    std::vector<OverlayKind> walk;
    V rows;
  };
  const Case cases[] = {
      {"the walk's order within a category", {O::Cells, O::Gauges, O::Fires}, V{"cells", "fires", "gauges"}},
      {"a switch moved in the walk moves its row", {O::Fires, O::Gauges, O::Cells}, V{"fires", "cells", "gauges"}},
      {"a pin takes its place, the others fill the rest in walk order",
       {O::Cells, O::Fires, O::Alerts}, V{"alerts", "cells", "fires"}},
      {"a place past the category's rows counts as none", {O::Tbss, O::Cells}, V{"tbss", "cells"}},
      {"a category not known comes last", {O::RangeRings, O::Gauges}, V{"gauges", "rings"}},
      {"a switch named twice counts at its first place", {O::Fires, O::Cells, O::Fires}, V{"fires", "cells"}},
      {"a switch the walk does not name has no row, one not described neither", {O::Cells, O::Metar}, V{"cells"}},
  };
  for (const auto& c : cases) EXPECT_EQ(titles_of(described, overlay_panel_rows(c.walk, described)), c.rows) << c.name;
}

// The real list: every switch has one description and one place in the
// walk, so a new overlay without either fails here rather than losing its row.
TEST(PanelOverlayRows, EverySwitchIsDescribedAndWalkedOnce) {
  const auto walk = pane_row_switches();
  const auto described = overlay_row_descriptions();
  for (std::size_t k = 0; k < EnumNames<OverlayKind>::names.size(); ++k) {
    const auto kind = static_cast<OverlayKind>(k);
    EXPECT_EQ(std::count(walk.begin(), walk.end(), kind), 1) << EnumNames<OverlayKind>::names[k];
    EXPECT_EQ(std::count_if(described.begin(), described.end(),
                            [&](const OverlayRowDescription& d) { return d.overlay == kind; }),
              1)
        << EnumNames<OverlayKind>::names[k];
  }
  EXPECT_EQ(overlay_panel_rows(walk, described).size(), described.size());
}

// The catalogue's entries carry the rows' places into the panel's sections:
// entries of one category sorted by their places once the user's order and
// the featured ones are served.
TEST(PanelOverlayRows, SectionsSortByTheEntriesPlaces) {
  std::vector<CommandEntry> entries;
  for (const auto& [title, featured, place] : std::vector<std::tuple<const char*, bool, std::size_t>>{
           {"c", false, 0}, {"a", false, 2}, {"b", true, 5}, {"d", true, 1}})
    entries.push_back(CommandEntry{title, std::nullopt, palette_action::Reload{}, "Obs", "", featured,
                                   std::nullopt, {}, place});
  const auto all = catalogue_matches(entries, "");
  const auto sections = catalogue_sections(entries, all, std::vector<std::string>{});
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].titles, (std::vector<std::string>{"d", "b", "c", "a"}));
  EXPECT_EQ(catalogue_sections(entries, all, std::vector<std::string>{"a"})[0].titles,
            (std::vector<std::string>{"a", "d", "b", "c"}));
}

}  // namespace
}  // namespace gustline
