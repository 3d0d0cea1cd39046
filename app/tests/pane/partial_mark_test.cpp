/*
 * Checks which scans get a mark for incomplete data: the partial flag alone decides, the warning
 * only supplies the reason in the longer text, and a null scan gives no mark.
 */
#include "app/pane/partial_mark.hpp"

#include <gtest/gtest.h>

#include "radar-archive/scan.hpp"

namespace gustline {
namespace {

TEST(PartialScanMark, OnlyAScanShownIncompleteIsMarkedAndSaysWhy) {
  radar_archive::RadarScan whole;
  whole.warning = "a warning without the flag is not a mark";
  radar_archive::RadarScan cut;
  cut.partial = true;
  cut.warning = "the file ends inside record 412; record 5 does not decode; its radials are left out";
  // With the flag set but no reason, the sentence must end in a full stop and not in a colon with
  // nothing after it.
  radar_archive::RadarScan unexplained;
  unexplained.partial = true;
  struct Case {
    const char* what;
    const radar_archive::RadarScan* scan;
    std::optional<PartialScanMark> mark;
  };
  const Case cases[] = {
      {"no scan", nullptr, std::nullopt},
      {"whole", &whole, std::nullopt},
      {"cut", &cut,
       PartialScanMark{"partial",
                       "Part of this volume could not be read: the file ends inside record 412; "
                       "record 5 does not decode; its radials are left out"}},
      {"no reason given", &unexplained, PartialScanMark{"partial", "Part of this volume could not be read."}},
  };
  for (const auto& c : cases) EXPECT_EQ(partial_scan_mark(c.scan), c.mark) << c.what;
}

}  // namespace
}  // namespace gustline
