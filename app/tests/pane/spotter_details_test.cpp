// A clicked spotter's details: the web address its note carries, and the
// title, time and link the popup shows.

#include "app/pane/spotter_details.hpp"

#include <gtest/gtest.h>

#include "app/pane/time_labels.hpp"

namespace {

using namespace gustline;

TEST(SpotterDetails, TheFirstWebAddressOfTheNote) {
  struct Case {
    std::string_view note;
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"Live (see https://stream.example.net/kt5abc).", "https://stream.example.net/kt5abc"},
      {"HTTPS://STREAM.EXAMPLE.NET/kt5abc only", std::nullopt},  // the scheme as written
      {"rtmp://cam.example.net/live then http://cam.example.net/live.m3u8?k=1,", "http://cam.example.net/live.m3u8?k=1"},
      {"see https://a.example/x'\",", "https://a.example/x"},
      {"Mobile unit\u00a0https://nbsp.example/y", "https://nbsp.example/y"},  // Unicode white space splits
      {"no address here", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(first_web_address(c.note), c.address) << c.note;
}

TEST(SpotterDetails, TitleTimeNoteAndTheStreamLink) {
  dezova::Spotter spotter;
  spotter.name = "KT5ABC ## %n";
  spotter.detail = "Chasing near Moore (live: https://stream.example.net/kt5abc).";
  spotter.reported = std::chrono::sys_seconds{std::chrono::seconds{1716240900}};  // 2024-05-20 21:35Z
  const FeatureDetail utc = spotter_detail(spotter, nullptr);
  EXPECT_EQ(utc.title, "KT5ABC ## %n");  // as it stands; the window strips "##" only from ids
  EXPECT_EQ(utc.text, "2024-05-20 21:35Z\nChasing near Moore (live: https://stream.example.net/kt5abc).");
  ASSERT_TRUE(utc.link);
  EXPECT_EQ(utc.link->first, "▶ Watch stream");
  EXPECT_EQ(utc.link->second, "https://stream.example.net/kt5abc");
  EXPECT_EQ(utc.colour, (std::array<std::uint8_t, 4>{0, 200, 80, 255}));
  const FeatureDetail local = spotter_detail(spotter, site_time_zone(std::string("KTLX"), TimeDisplay::SiteLocal));
  EXPECT_TRUE(local.text.starts_with("May 20, 4:35 PM CDT\n")) << local.text;
  spotter.detail = "Mobile unit";
  EXPECT_FALSE(spotter_detail(spotter, nullptr).link);
}

}  // namespace
