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
// last, from everything the frame did.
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
  const auto first_apply = std::find_if(phases.begin(), phases.end(),
                                        [](const FramePhase& p) { return p.kind == PhaseKind::Apply; });
  ASSERT_NE(first_apply, phases.end());
  for (auto it = first_apply; it != phases.end(); ++it)
    EXPECT_NE(it->kind, PhaseKind::Draw) << it->name << " draws after the outcomes were applied";
  for (auto it = phases.begin(); it != first_apply; ++it)
    EXPECT_NE(it->kind, PhaseKind::After) << it->name << " reads the whole frame before its windows drew";
}

}  // namespace
}  // namespace gustline
