// The rule detections of one volume's detector lists, per trigger kind.

#include "app/alerts/scan_detections.hpp"

#include <gtest/gtest.h>

namespace {

using namespace gustline;

// Conversion keeps list order and swaps nothing between kinds. Positions are given latitude first
// in the detector lists but compared longitude first.
TEST(DetectionsForTrigger, EachScanTriggerTakesItsOwnListAndFeedTriggersNone) {
  VolumeDetections found;
  found.tds = {{.lat = 35.1, .lon = -97.1}, {.lat = 35.2, .lon = -97.2}};
  found.tbss = {{.lat = 36.0, .lon = -98.0}};
  found.zdr_columns = {{.lat = 34.5, .lon = -96.5}};
  // The second couplet has a rotation of 0, which must arrive as the value 0.0 and not as a
  // missing one.
  found.couplets = {{.lat = 35.5, .lon = -97.5, .vrot = 30}, {.lat = 35.6, .lon = -97.6, .vrot = 0}};
  struct Case {
    RuleTrigger trigger;
    std::vector<std::array<double, 2>> positions;  // lon, lat in list order
    std::vector<std::optional<double>> values;
  };
  const Case cases[] = {
      {rule_trigger::Tds{}, {{-97.1, 35.1}, {-97.2, 35.2}}, {std::nullopt, std::nullopt}},
      {rule_trigger::Tbss{}, {{-98.0, 36.0}}, {std::nullopt}},
      {rule_trigger::ZdrColumn{}, {{-96.5, 34.5}}, {std::nullopt}},
      {rule_trigger::Rotation{}, {{-97.5, 35.5}, {-97.6, 35.6}}, {30 * 1.943844, 0.0}},
      {rule_trigger::ProbSevere{}, {}, {}},
      {rule_trigger::GlmFed{}, {}, {}},
      {rule_trigger::Warning{}, {}, {}},
  };
  for (const auto& c : cases) {
    const auto got = detections_for_trigger(c.trigger, found);
    // Has to stop the test on a mismatch, since the loop indexes the expected lists by the size of
    // the result.
    ASSERT_EQ(got.size(), c.positions.size()) << c.trigger.index();
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].lon, c.positions[i][0]);
      EXPECT_EQ(got[i].lat, c.positions[i][1]);
      // Guards the dereference below: once both sides agree on having a value, reading the
      // expected one is valid.
      ASSERT_EQ(got[i].value.has_value(), c.values[i].has_value());
      if (got[i].value) {
        EXPECT_NEAR(*got[i].value, *c.values[i], 1e-4);
      }
    }
  }
  // 30 m/s of rotation is 58.31532 kt.
  EXPECT_NEAR(*detections_for_trigger(rule_trigger::Rotation{}, found)[0].value, 58.31532, 1e-5);
  // An empty volume gives an empty list even for a kind that has a detector list.
  EXPECT_TRUE(detections_for_trigger(rule_trigger::Tds{}, VolumeDetections{}).empty());
}

}  // namespace
