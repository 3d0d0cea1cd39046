#include "app/frame/phases.hpp"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace gustline {
namespace {

// The order rules a new row must keep: the frame's moment is set before any
// step reads it, no window draws after the outcomes were applied (it would
// see another window's outcome of the same frame), and the pace is decided
// last, from everything the frame did. The windows over the map (the chrome,
// the panel, the tool chip, the map's basemap popup) are made after the map
// area so they stand above it: among them too every draw comes before any of
// their outcomes is applied, and all are applied before the settings are saved.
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
  const auto map_area = named("map area");
  ASSERT_NE(map_area, phases.end());
  const auto first_apply = std::find_if(phases.begin(), map_area, is_apply);
  ASSERT_NE(first_apply, map_area);
  for (auto it = first_apply; it != map_area; ++it)
    EXPECT_NE(it->kind, PhaseKind::Draw) << it->name << " draws after the outcomes were applied";
  for (auto it = phases.begin(); it != first_apply; ++it)
    EXPECT_NE(it->kind, PhaseKind::After) << it->name << " reads the whole frame before its windows drew";
  // Over the map.
  const auto over_apply = std::find_if(map_area, phases.end(), is_apply);
  ASSERT_NE(over_apply, phases.end());
  for (auto it = over_apply; it != phases.end(); ++it)
    EXPECT_NE(it->kind, PhaseKind::Draw) << it->name << " draws after the outcomes over the map were applied";
  const auto save = named("settings save");
  ASSERT_NE(save, phases.end());
  EXPECT_EQ(std::find_if(save, phases.end(), is_apply), phases.end()) << "an outcome applied after the settings save";
}

}  // namespace
}  // namespace gustline
