/*
 * Checks that the moment list's order, labels, names, source slots and value ranges agree with one
 * another.
 */
#include "dezova/radar/moment.hpp"

#include "radar-archive/scan.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Moment, OrderLabelsNamesAndSlots) {
  // Needs one label per entry of kAllMoments, in the same order, because the loop indexes it by
  // that list's size.
  const char* labels[] = {"REF", "VEL", "SW", "ZDR", "PHI", "KDP", "CC"};
  for (std::size_t i = 0; i < dezova::kAllMoments.size(); ++i) {
    const auto m = dezova::kAllMoments[i];
    EXPECT_EQ(static_cast<std::size_t>(m), i);
    EXPECT_EQ(dezova::moment_label(m), labels[i]);
    EXPECT_EQ(dezova::moment_from_name(dezova::moment_name(m)), m);
  }
  EXPECT_FALSE(dezova::moment_from_name("reflectivity"));
  // One quantity per slot: each moment has its own, KDP included.
  for (std::size_t i = 0; i < dezova::kAllMoments.size(); ++i) {
    // Stopping at j < i compares each pair once and never a moment with itself.
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(dezova::moment_source_slot(dezova::kAllMoments[i]),
                dezova::moment_source_slot(dezova::kAllMoments[j]));
  }
  EXPECT_EQ(dezova::moment_source_slot(dezova::Moment::SpecificDifferentialPhase),
            radar_archive::MomentSlot::SpecificDifferentialPhase);
  EXPECT_EQ(dezova::value_range(dezova::Moment::DifferentialReflectivity).first, -7.9f);
  // The comparison is exact, and a double 1.05 would differ from 1.05f.
  EXPECT_EQ(dezova::value_range(dezova::Moment::CorrelationCoefficient).second, 1.05f);
}

}  // namespace
