// The pane's warning emphasis as the frame feeds it from the record: the
// ProbSevere labels follow their overlay switch and the fetched objects; the
// HRRR banner names the forecast hour the user picked and the field's valid
// time in the zone `time_display` asks for.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

// Copies the text out of each TextShape in the view's order and skips the other shapes, so the
// strings can outlive the view. A view with no text gives an empty vector.
std::vector<std::string> emphasis_texts(const WarningEmphasisView& view) {
  std::vector<std::string> out;
  for (const auto& shape : view.shapes)
    if (const auto* t = std::get_if<TextShape>(&shape)) out.push_back(t->text);
  return out;
}

bool emphasis_has(const std::vector<std::string>& texts, std::string_view text) {
  // Compares whole strings: a banner with another hour or valid time doesn't count as a match.
  return std::ranges::find(texts, text) != texts.end();
}

// A ProbSevere object around the view's centre (41.6 N, 88.08 W).
dezova::GeoFeature emphasis_probsevere_object() {
  dezova::GeoFeature f;
  f.kind = dezova::FeatureKind::ProbSevere;
  f.title = "PS 87%";
  f.stroke = {230, 60, 200, 255};
  // One ring in longitude, latitude order: 0.2 degrees each way, so its middle is -88.08, 41.6.
  f.rings = {{{-88.18, 41.5}, {-87.98, 41.5}, {-87.98, 41.7}, {-88.18, 41.7}}};
  return f;
}

struct EmphasisCase {
  const char* name;
  bool probsevere_on;
  bool hrrr_shown;
  std::uint8_t hrrr_hour;
  bool valid_known;
  TimeDisplay display;
  // An empty list here or in `absent` checks nothing; the banner's presence is still checked
  // against `hrrr_shown`.
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

TEST(PaneEmphasisInputs, ProbSevereLabelsAndTheHrrrBannerTakeTheRecordsInputs) {
  // 2024-05-01 18:00 UTC is 1:00 PM CDT at KLOT.
  const EmphasisCase cases[] = {
      {"ProbSevere on", true, false, 0, false, TimeDisplay::Utc, {"PS 87%"}, {}},
      {"ProbSevere off", false, false, 0, false, TimeDisplay::Utc, {}, {"PS 87%"}},
      {"banner in UTC",
       false,
       true,
       6,
       true,
       TimeDisplay::Utc,
       {"⚠ FORECAST +6h — HRRR MODEL, NOT OBSERVED — valid 2024-05-01 18:00Z"},
       {}},
      {"banner in the site's zone",
       false,
       true,
       12,
       true,
       TimeDisplay::SiteLocal,
       {},
       {"⚠ FORECAST +12h — HRRR MODEL, NOT OBSERVED — valid 2024-05-01 18:00Z"}},
      {"banner before the field has come",
       false,
       true,
       3,
       false,
       TimeDisplay::Utc,
       {"⚠ FORECAST +3h — HRRR MODEL, NOT OBSERVED — valid loading…"},
       {}},
      {"no banner without the field", false, false, 6, true, TimeDisplay::Utc, {}, {}},
  };
  test_support::UiHarness ui{1000, 600};
  for (const EmphasisCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each case, so no switch, shown field or valid time carries over from the
    // case before; only the harness is shared.
    TestRecord app{{.panes = {"KLOT"}, .view = {mercator_x(-88.08), mercator_y(41.6), 8}}};
    overlay_on(app.overlays, OverlayKind::ProbSevere) = c.probsevere_on;
    // Handed over even when the switch is off, so a missing label there comes from the switch and
    // not from a lack of objects.
    app.feeds.probsevere.hand({emphasis_probsevere_object()});
    // The last case sets hour 6 and a valid time but skips this insert, which shows that those two
    // alone raise no banner.
    if (c.hrrr_shown) app.panes[0].fields_on.insert(GridOverlayKind::Hrrr);
    app.fetch_starts.hrrr_hour = c.hrrr_hour;
    if (c.valid_known)
      app.feeds.hrrr_valid_time =
          base::SysTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours(18)};
    app.settings.time_display = c.display;
    std::vector<std::string> texts;
    ui.frame([&] {
      texts = emphasis_texts(
          warning_emphasis_view(pane_warning_emphasis_input(app, 0, PaneRect{0, 0, 1000, 600})));
    });
    for (const auto& t : c.present) EXPECT_TRUE(emphasis_has(texts, t)) << t;
    for (const auto& t : c.absent) EXPECT_FALSE(emphasis_has(texts, t)) << t;
    const bool banner =
        std::ranges::any_of(texts, [](const std::string& t) { return t.starts_with("⚠ FORECAST"); });
    // Matching on the prefix catches a banner with any hour or time, which the exact strings in
    // `absent` would miss.
    EXPECT_EQ(banner, c.hrrr_shown);
    if (c.display == TimeDisplay::SiteLocal && c.hrrr_shown) {
      // Guards the dereferences of `it` below; a failure here ends the whole test, later cases
      // included.
      ASSERT_TRUE(banner);
      const auto it =
          std::ranges::find_if(texts, [](const std::string& t) { return t.starts_with("⚠ FORECAST"); });
      EXPECT_TRUE(it->starts_with("⚠ FORECAST +12h")) << *it;
      // 18:00 UTC less five hours is 13:00 on the same day, so the date stays May 1 and the zone
      // name tells the two displays apart.
      EXPECT_NE(it->find("May 1"), std::string::npos) << *it;
      EXPECT_NE(it->find("CDT"), std::string::npos) << "the site's own zone: " << *it;
    }
  }
}

}  // namespace
}  // namespace gustline
