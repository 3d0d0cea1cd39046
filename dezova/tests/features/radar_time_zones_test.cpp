/*
 * Checks the look-up from a radar site code to its time zone name, first against fixed pairs and
 * then against the zone files installed on the machine.
 */
#include "dezova/features/radar_time_zones.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(RadarTimeZones, SitesMapToTheirZones) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"KTLX", "America/Chicago"},  {"ktlx", std::nullopt},
      {"KNQA", "America/Chicago"},  {"TSDF", "America/New_York"},
      {"KEPZ", "America/Denver"},   {"TLAS", "America/Los_Angeles"},
      {"PACG", "America/Sitka"},    {"PGUA", "Pacific/Guam"},
      {"TTPA", "America/New_York"}, {"KIWX", "America/Indiana/Indianapolis"},
      {"DEAS", "Europe/Berlin"},    {"deas", "Europe/Berlin"},
      {"DeUm", "Europe/Berlin"},    {"DEASB", std::nullopt},
      {"", std::nullopt},           {"KTLXKTLXKTLXKTLX", std::nullopt},
      {"KTL", std::nullopt},        {"XXXX", std::nullopt},
  };
  // DEAS is found in either case while ktlx finds nothing; a code that is too short or too long,
  // such as KTL or DEASB, gives no zone.
  for (auto [id, zone] : cases) EXPECT_EQ(dezova::radar_site_code_lookup(id), zone) << id;
}

TEST(RadarTimeZones, EveryZoneIsOneOfTheSystemTimeZones) {
  for (const char* id : {"KACG", "KABC", "PHKI", "PGUA", "TJUA", "KATX", "KEMX", "KCBX", "KBLX", "KABR",
                         "KIND", "KAPX", "KCBW", "DEAS"}) {
    const auto zone = dezova::radar_site_code_lookup(id);
    ASSERT_TRUE(zone) << id;
    // Reads the system's zoneinfo folder, so the test fails on a machine without one.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / *zone)) << *zone;
  }
}

}  // namespace
