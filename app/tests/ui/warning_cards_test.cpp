// The active warning cards: the expiry texts at their edges, what a card
// and its detail view show, and the window in the headless harness opening
// a card and going back; a long text with "%" is drawn as it stands.

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/ui/warning_cards/warning_cards_apply.hpp"
#include "app/frame/map_area.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/warning_cards/warning_cards_apply.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

TEST(WarningCards, ExpiryTexts) {
  const Clock::time_point now{std::chrono::hours(24 * 19000)};
  const std::pair<std::optional<Clock::duration>, const char*> cases[] = {
      {std::nullopt, "No expiry"},
      {std::chrono::duration_cast<Clock::duration>(59min + 59900ms), "Expires in 59 min"},
      {3600s, "Expires in 1h 0m"},
      {std::chrono::duration_cast<Clock::duration>(2h + 5min + 30s), "Expires in 2h 5m"},
      {std::chrono::duration_cast<Clock::duration>(900ms), "EXPIRED"},
      {std::chrono::duration_cast<Clock::duration>(-5min), "EXPIRED"},
      {60s, "Expires in 1 min"},
  };
  for (const auto& [left, text] : cases) {
    WarningCardEntry e;
    if (left) e.expires = now + *left;
    EXPECT_EQ(warning_expiry_text(e, now), text);
  }
}

WarningCardEntry warning_cards_entry() {
  dezova::AlertInfo a;
  a.event = "Tornado Warning";
  a.headline = "Tornado Warning issued May 20 at 2:40PM CDT";
  a.area = "Cleveland, OK; McClain, OK";
  a.description = "At 240 PM CDT, a confirmed large and destructive tornado was observed. Call 1%20 now.";
  a.instruction = "TAKE COVER NOW!";
  a.max_hail_in = 1.75f;
  a.max_wind = "70 MPH";
  a.tornado_detection = "OBSERVED";
  a.damage_threat = "CATASTROPHIC";
  a.source = "Emergency management";
  a.expires = dezova::UtcTime{std::chrono::hours(24 * 19000) + 45min};
  return warning_card_entry(a, {255, 0, 0, 235});
}

TEST(WarningCards, CardAndDetailViews) {
  const Clock::time_point now{std::chrono::hours(24 * 19000)};
  ActiveWarningsState view;
  view.entries = {warning_cards_entry()};
  auto vm = active_warnings_view_model(view, now);
  ASSERT_EQ(vm.cards.size(), 1u);
  EXPECT_EQ(vm.cards[0].facts, "1.75\" hail  \xC2\xB7  61 kt  \xC2\xB7  Expires in 45 min");
  EXPECT_EQ(vm.cards[0].area, "Cleveland, OK; McClain, OK");
  EXPECT_EQ(vm.cards[0].color, (std::array<std::uint8_t, 3>{255, 0, 0}));
  view.selected = 0;
  vm = active_warnings_view_model(view, now);
  ASSERT_TRUE(vm.detail);
  EXPECT_EQ(vm.detail->facts, (std::vector<WarningFactCard>{
                                  {"Max Wind", "61 kt (70 MPH)"}, {"Max Hail", "1.75 in"}, {"Source", "Emergency management"}}));
  EXPECT_EQ(vm.detail->impacts, (std::vector<std::string>{"Damage threat: CATASTROPHIC", "Tornado: OBSERVED"}));
  const std::string heading = "\n\nPRECAUTIONARY/PREPAREDNESS ACTIONS...\n";
  EXPECT_EQ(heading.size(), 40u);
  EXPECT_EQ(vm.detail->text, view.entries[0].description + heading + "TAKE COVER NOW!");
  view.selected = 5;  // past the list: the list shows
  EXPECT_FALSE(active_warnings_view_model(view, now).detail);
  EXPECT_EQ(active_warnings_view_model(view, now).cards.size(), 1u);
}

// The card's and the detail's hail and wind in each system the Units
// setting names; the feed's wind text stands beside the converted figure
// in the detail, never alone, and the card drops it for the figure.
TEST(WarningCards, QuantitiesFollowTheUnitsSetting) {
  const Clock::time_point now{std::chrono::hours(24 * 19000)};
  const struct {
    const char* issued_wind;
    VelocityUnit units;
    const char *card, *detail_wind, *detail_hail;
  } cases[] = {
      {"70 MPH", VelocityUnit::Knots, "1.75\" hail  \xC2\xB7  61 kt", "61 kt (70 MPH)", "1.75 in"},
      {"70 MPH", VelocityUnit::Mph, "1.75\" hail  \xC2\xB7  70 mph", "70 mph", "1.75 in"},
      {"70 MPH", VelocityUnit::MetersPerSecond, "44 mm hail  \xC2\xB7  31 m/s", "31 m/s (70 MPH)", "44 mm"},
      {"60 KT", VelocityUnit::Mph, "1.75\" hail  \xC2\xB7  69 mph", "69 mph (60 KT)", "1.75 in"},
      {"60 KT", VelocityUnit::Knots, "1.75\" hail  \xC2\xB7  60 kt", "60 kt", "1.75 in"},
      {"90 km/h", VelocityUnit::MetersPerSecond, "44 mm hail  \xC2\xB7  25 m/s", "25 m/s (90 km/h)", "44 mm"},
      // A text naming no speed has nothing to convert: it stands as issued.
      {"GUSTY", VelocityUnit::MetersPerSecond, "44 mm hail  \xC2\xB7  GUSTY", "GUSTY", "44 mm"},
  };
  for (const auto& k : cases) {
    ActiveWarningsState view;
    view.entries = {warning_cards_entry()};
    view.entries[0].max_wind_gust = k.issued_wind;
    const auto card = active_warnings_view_model(view, now, k.units);
    ASSERT_EQ(card.cards.size(), 1u);
    EXPECT_EQ(card.cards[0].facts, std::string(k.card) + "  \xC2\xB7  Expires in 45 min") << k.issued_wind;
    view.selected = 0;
    const auto detail = active_warnings_view_model(view, now, k.units).detail;
    ASSERT_TRUE(detail);
    ASSERT_GE(detail->facts.size(), 2u);
    EXPECT_EQ(detail->facts[0], (WarningFactCard{"Max Wind", k.detail_wind})) << k.issued_wind;
    EXPECT_EQ(detail->facts[1], (WarningFactCard{"Max Hail", k.detail_hail})) << k.issued_wind;
  }
}

// One frame of the warnings window as the frame runs it: the warnings under
// a click taken, the body drawn, what the user did applied.
void active_warnings_frame(TestRecord& app) {
  take_warnings_at_point(app);
  if (const auto view = active_warnings_view(app, app))
    if (const auto outcome =
            draw_active_warnings_window(*view, app.ui->active_warnings->open, app.ui->popovers))
      apply_active_warnings_outcome(app, *outcome);
}

TEST(WarningCards, OpenACardAndGoBack) {
  test_support::UiHarness ui{900, 800};
  TestRecord app;
  app.ui->active_warnings->open = true;
  auto e = warning_cards_entry();
  // Many KiB of text with "%" in it: drawn whole, never read as a format.
  for (int i = 0; i < 200; ++i) e.description += " %s %20 %n lines of the warning text.";
  app.ui->active_warnings->entries = {e, warning_cards_entry()};
  const auto draw = [&] { active_warnings_frame(app); };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("Tornado Warning", draw));
  EXPECT_EQ(app.ui->active_warnings->selected, 0u);
  ASSERT_TRUE(ui.find("\xE2\x80\xB9 Back"));
  ui.frame(draw);
  ASSERT_TRUE(ui.click("\xE2\x80\xB9 Back", draw));
  EXPECT_FALSE(app.ui->active_warnings->selected);
}

// An Interrogate click on warnings: they become the cards, the list shows
// (an older opened card closes) and the popover opens at the click; a
// click that picks no warning leaves the cards as they were.
TEST(WarningCards, TheWarningsUnderAClickBecomeTheCards) {
  test_support::StillUiHarness ui{900, 800};
  TestRecord app;
  app.ui->active_warnings->entries = {warning_cards_entry(), warning_cards_entry()};
  app.ui->active_warnings->selected = 1;
  dezova::AlertInfo watch;
  watch.event = "Severe Thunderstorm Watch";
  watch.area = "Grady, OK";
  interrogate_pick::Features picked;
  picked.alerts = {AlertAtPoint{watch, {255, 255, 0, 255}}};
  apply_interrogate_pick(app, picked, ScreenPoint{420, 310});
  EXPECT_EQ(app.ui->popover_anchor, (std::array<float, 2>{420, 310}));
  const auto draw = [&] { active_warnings_frame(app); };
  ui.frame(draw);
  EXPECT_TRUE(app.ui->active_warnings->open);
  EXPECT_FALSE(app.ui->active_warnings->at_point) << "taken once";
  ASSERT_EQ(app.ui->active_warnings->entries.size(), 1u);
  EXPECT_EQ(app.ui->active_warnings->entries[0].area_desc, "Grady, OK");
  EXPECT_EQ(app.ui->active_warnings->entries[0].color, (std::array<std::uint8_t, 3>{255, 255, 0}));
  EXPECT_FALSE(app.ui->active_warnings->selected);
  EXPECT_TRUE(ui.find(kActiveWarningsTitle, "Severe Thunderstorm Watch"));
  apply_interrogate_pick(app, interrogate_pick::Features{}, ScreenPoint{10, 10});
  ui.frame(draw);
  EXPECT_TRUE(app.ui->active_warnings->open);
  EXPECT_EQ(app.ui->active_warnings->entries.size(), 1u);
}

}  // namespace
}  // namespace gustline
