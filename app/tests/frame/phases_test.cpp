#include "app/frame/phases.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace gustline {
namespace {

// The order rules a new row must keep: the frame's moment is set before any
// step reads it, and the pace is decided last, from everything the frame did.
// The windows come in groups, each ended by a whole-frame step (`After`) that
// reads what the group applied: the tool windows, then the notices after the
// keys and Escape, then the windows over the map (the chrome, the panel, the
// tool chip, the map's basemap popup), made after the map area so they stand
// above it. Within a group no window draws after an outcome was applied (it
// would see another window's outcome of the same frame), the first group's
// outcomes come before any whole-frame step, and every outcome is applied
// before the settings are saved.
TEST(FramePhases, DrawsComeBeforeTheirOutcomesAreAppliedAndTheFrameTimeFirst) {
  const auto phases = frame_phases();
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front().name, "first steps");
  EXPECT_EQ(phases.back().name, "pace");
  std::set<std::string> names;
  for (const FramePhase& p : phases) {
    EXPECT_TRUE(names.insert(std::string(p.name)).second) << "two steps named " << p.name;
    EXPECT_NE(p.run, nullptr) << p.name;
  }
  const auto named = [&](std::string_view name) {
    return std::find_if(phases.begin(), phases.end(), [&](const FramePhase& p) { return p.name == name; });
  };
  const auto is_apply = [](const FramePhase& p) { return p.kind == PhaseKind::Apply; };
  const auto first_apply = std::find_if(phases.begin(), phases.end(), is_apply);
  ASSERT_NE(first_apply, phases.end());
  for (auto it = phases.begin(); it != first_apply; ++it)
    EXPECT_NE(it->kind, PhaseKind::After) << it->name << " reads the whole frame before its windows drew";
  bool applied_in_group = false;
  std::size_t groups_with_windows = 0;
  bool group_drew = false;
  for (const FramePhase& p : phases) {
    if (p.kind == PhaseKind::After) {
      groups_with_windows += group_drew;
      applied_in_group = group_drew = false;
      continue;
    }
    if (p.kind == PhaseKind::Apply) applied_in_group = true;
    if (p.kind == PhaseKind::Draw) {
      EXPECT_FALSE(applied_in_group) << p.name << " draws after its group's outcomes were applied";
      group_drew = true;
    }
  }
  EXPECT_GE(groups_with_windows, 3u) << "the tool windows, the notices and the windows over the map";
  const auto map_area = named("map area");
  ASSERT_NE(map_area, phases.end());
  EXPECT_NE(std::find_if(map_area, phases.end(), [](const FramePhase& p) { return p.name == "chrome"; }),
            phases.end())
      << "the chrome is made after the map area, so it stands above it";
  // The map area is a window like the others: it draws, and its clicks and
  // moment pick are applied at a row of its own in the same group.
  EXPECT_EQ(map_area->kind, PhaseKind::Draw);
  const auto map_outcome = named("map area outcome");
  ASSERT_NE(map_outcome, phases.end());
  EXPECT_EQ(map_outcome->kind, PhaseKind::Apply);
  EXPECT_GT(map_outcome, map_area);
  EXPECT_EQ(std::find_if(map_area, map_outcome, [](const FramePhase& p) { return p.kind == PhaseKind::After; }),
            map_outcome)
      << "a whole-frame step between the map area and its outcome";
  const auto save = named("settings save");
  ASSERT_NE(save, phases.end());
  EXPECT_EQ(std::find_if(save, phases.end(), is_apply), phases.end()) << "an outcome applied after the settings save";
}

// The frame's order as it stands, row by row: the rows the unit list makes
// and the hand-written ones interleave at the table's places, and a unit
// moved to rows of the list, or a place moved, must leave every row where
// it was. A change of the order is a change of behaviour and edits this
// list on purpose; a new window's rows need no line here.
TEST(FramePhases, EveryRowStandsWhereTheFramesOrderPutsIt) {
  static constexpr std::string_view kOrder[] = {
      "first steps", "settings key capture", "picked file", "user file answers", "close to tray", "theme",
      "marker icons", "gps", "sharing", "cloud", "future radar", "task errors", "radar intake", "grid layers",
      "layer results", "fetch starts", "point answers", "satellite times", "drawer strip", "tour", "chips",
      "release check", "about", "cheat sheet", "first run fix", "first run", "settings window work",
      "settings window", "help", "event library", "chase replay", "site dialog", "placefile manager",
      "verification reply", "verification", "warnings at point", "active warnings", "alert rules",
      "storm cells", "zone name card", "place windows", "climatology intake", "climatology",
      "point window answers", "point windows", "sensors window", "radar tools intake", "radar tool windows",
      "offline pack", "palette editor intake", "palette editor", "storm digest reply", "storm digest",
      "feature details", "picked spotter", "card pictures", "station cards", "video frame", "video window",
      "storm follow", "drawer strip outcome", "settings window outcome", "chips outcome", "about outcome",
      "first run outcome", "tour outcome", "help outcome", "feature details outcome", "video window outcome",
      "site dialog outcome", "placefile manager outcome", "verification outcome", "active warnings outcome",
      "alert rules outcome", "storm cells outcome", "storm digest outcome", "point windows outcome",
      "sensors window outcome", "station cards outcome", "storm follow outcome", "zone name card outcome",
      "place windows outcome", "climatology outcome", "radar tool outcomes", "palette editor outcome",
      "event library outcome", "chase replay outcome", "drawer pages", "key bindings", "escape", "warning tour",
      "motion governor", "notices expiry", "notices", "notices outcome", "pane data", "time controls",
      "time controls outcome", "capture row", "overlay mesh", "map area", "place search answers",
      "basemap thumbnails", "chrome", "panel", "map tool chip", "basemap picker", "caption stamp",
      "mini loop playback", "mini loop", "crash notice", "map area outcome", "chrome outcome", "panel outcome",
      "map tool chip outcome", "basemap picker outcome", "caption stamp outcome", "mini loop outcome",
      "crash notice outcome", "settings save", "captures", "pace",
  };
  // A row not in the list (a window added since, with its rows from the
  // unit list) may stand anywhere; every row of the list keeps its order.
  const auto phases = frame_phases();
  std::vector<std::string_view> names;
  for (const FramePhase& p : phases)
    if (std::ranges::find(kOrder, p.name) != std::end(kOrder)) names.push_back(p.name);
  const auto [at, expected] = std::ranges::mismatch(names, kOrder);
  ASSERT_TRUE(at == names.end() && expected == std::end(kOrder))
      << "row " << (at - names.begin()) << ": " << (at == names.end() ? "(end)" : *at) << ", expected "
      << (expected == std::end(kOrder) ? "(end)" : *expected);
}

}  // namespace
}  // namespace gustline
