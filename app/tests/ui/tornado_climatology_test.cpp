// The tornado climatology body's texts and the CSV pair: ratings counted
// with unknown and out-of-range bytes under "Unk", fifty lines and the rest
// counted, the warning-history cases, the two CSV formats, and "Copy CSV"
// putting the whole list on the clipboard.

#include "app/ui/climatology/tornado_climatology.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>
#include <imgui.h>

#include "app/frame/menu_rows.hpp"
#include "app/ui/climatology/climatology_apply.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

// The rating byte cycles through -1 to 6, so eight tracks in a row cover the valid 0 to 5 and one
// value past either end. Year and start latitude grow with i, which ties a listed line to its
// record: i = 8 gives 1958, 35.18 and rating -1.
std::vector<dezova::TornadoTrack> climatology_tracks(std::size_t n) {
  std::vector<dezova::TornadoTrack> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({35.1 + 0.01 * static_cast<double>(i), -97.5, 35.2, -97.4, static_cast<std::int32_t>(1950 + i), 1, 1,
                   static_cast<std::int8_t>(static_cast<int>(i % 8) - 1)});
  return out;
}

TEST(TornadoClimatology, CountsListAndMore) {
  auto tracks = climatology_tracks(51);
  // Record 0 would carry -1. Making it 6 leaves six tracks at -1 and seven at 6, so "Unk" still
  // adds up to 13.
  tracks[0].mag = static_cast<std::int8_t>(6);
  const auto v = tornado_climatology_view({{{35.123456, -97.5}}, false, std::nullopt, tracks, nullptr, false});
  EXPECT_EQ(v.header, "Within 25 mi of 35.123, -97.500");
  EXPECT_EQ(v.summary, "51 tornadoes on record");
  // mag -1..6 repeating over 51 records (the first made 6): -1 and 6 count as unknown.
  std::vector<ClimatologyCard> want = {{"EF0", "7"}, {"EF1", "7"}, {"EF2", "6"}, {"EF3", "6"},
                                       {"EF4", "6"}, {"EF5", "6"}, {"Unk", "13"}};
  EXPECT_EQ(v.ratings, want);
  ASSERT_EQ(v.lines.size(), 50u);
  // The line prints the stored 6 as it is, although the count files it under "Unk"; -1 is what
  // becomes "EF?".
  EXPECT_EQ(v.lines[0], "1950  EF6  start 35.10,-97.50");
  EXPECT_EQ(v.lines[8], "1958  EF?  start 35.18,-97.50");
  EXPECT_EQ(v.more, "… and 1 more");
  // Exactly fifty tracks fill the list, so the remainder line is absent instead of saying 0 more.
  EXPECT_FALSE(tornado_climatology_view({{}, false, std::nullopt, climatology_tracks(50), nullptr, false}).more);
  const auto failed = tornado_climatology_view({{}, false, "timed out", {}, nullptr, false});
  EXPECT_EQ(failed.error, "Load failed: timed out");
  EXPECT_TRUE(failed.lines.empty());
}

TEST(TornadoClimatology, WarningHistoryCases) {
  // A null history that is not pending reads as unavailable, while a pointer to an empty history
  // below means that nothing was found. The two notes must stay distinct.
  EXPECT_EQ(tornado_climatology_view({}).history_note, "Warning history unavailable.");
  EXPECT_TRUE(tornado_climatology_view({.history_pending = true}).history_loading);
  dezova::WarningHistory none;
  EXPECT_EQ(tornado_climatology_view({.history = &none}).history_note, "No warnings on record here.");
  EXPECT_TRUE(tornado_climatology_view({.history = &none}).history_cards.empty());
  dezova::WarningHistory h;
  h.total_warnings = 42;
  h.first_year = 1986;
  h.busiest_year = {{2011, 9}};
  // Ten names with counts from 10 down to 1 overrun the limit of eight lines, so the two rarest
  // drop out.
  for (int i = 0; i < 10; ++i) h.by_name.push_back({fmt::format("Event {}", i), static_cast<std::size_t>(10 - i)});
  const auto v = tornado_climatology_view({.history = &h});
  EXPECT_EQ(v.history_cards, (std::vector<ClimatologyCard>{{"Warnings", "42"}, {"Since", "1986"}, {"Busiest year", "2011 (9)"}}));
  ASSERT_EQ(v.top_events.size(), 8u);
  EXPECT_EQ(v.top_events[0], "10 × Event 0");
  // The worst day is optional: without it the cards above stop at three, and once set it is
  // appended last.
  h.worst_day = {{std::chrono::year{2011} / 4 / 27, 5}};
  EXPECT_EQ(tornado_climatology_view({.history = &h}).history_cards.back(), (ClimatologyCard{"Worst day", "2011-04-27 (5)"}));
}

TEST(CsvFormats, CrossSectionAndTornadoTexts) {
  // One column and one row leave no interval to step by, so the distance is 0.00 and the height is
  // the top, 18.00. The value -3.25 is exact in binary, a true tie, and rounds to the even digit:
  // -3.2.
  dezova::CrossSection one{{-3.25f}, 1, 1, 12.0, 18.0f};
  EXPECT_EQ(write_cross_section_csv(one), "height_km,0.00\n18.00,-3.2\n");
  // Three values for 2 x 2 cells, stored row by row from the top. The absent second value and the
  // fourth cell beyond the end of the list both come out as empty fields, so the rows keep their
  // column count.
  dezova::CrossSection short_list{{1.0f, std::nullopt, 2.5f}, 2, 2, 10.0, 10.0f};
  EXPECT_EQ(write_cross_section_csv(short_list), "height_km,0.00,10.00\n10.00,1.0,\n0.00,2.5,\n");
  EXPECT_EQ(write_tornado_csv({}), "year,mag,start_lat,start_lon,end_lat,end_lon\n");
  // The date fields 5 and 20 have no column in the output; the last 5 is the rating.
  const std::vector<dezova::TornadoTrack> t = {{35.33, -97.49, 35.36, -97.37, 2013, 5, 20, 5}};
  EXPECT_EQ(write_tornado_csv(t),
            "year,mag,start_lat,start_lon,end_lat,end_lon\n2013,5,35.3300,-97.4900,35.3600,-97.3700\n");
}

TEST(TornadoClimatology, CopyCsvPutsTheWholeListOnTheClipboard) {
  test_support::UiHarness ui(900, 700);
  TestRecord app;
  const auto tracks = climatology_tracks(60);
  const auto view = tornado_climatology_view({{{35.0, -97.0}}, false, std::nullopt, tracks, nullptr, false});
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({800, 600});
    ImGui::Begin("Tornado climatology");
    // The body gets the full track list beside the view because the view's lines stop at fifty,
    // and an export built from them would lose ten tracks.
    if (const auto r = tornado_climatology_body(view, tracks)) apply_csv_export(app, *r);
    ImGui::End();
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("Copy CSV", draw));
  const char* clip = ImGui::GetClipboardText();
  // ImGui may return null here, and building a std::string from null is undefined, so this has to
  // stop the test.
  ASSERT_TRUE(clip);
  EXPECT_EQ(std::string(clip), write_tornado_csv(tracks)) << "all 60, not the 50 listed";
}

TEST(TornadoClimatology, LoadingLineAndTheCountRowWithItsPairAtTheRightEnd) {
  test_support::UiHarness ui(900, 700);
  TestRecord app;
  TornadoClimatologyView view = tornado_climatology_view({{{35.0, -97.0}}, true, std::nullopt, {}, nullptr, false});
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({380, 600});
    ImGui::Begin("Tornado climatology");
    if (const auto r = tornado_climatology_body(view, {})) apply_csv_export(app, *r);
    ImGui::End();
  };
  ui.frame(draw);
  // The literal is split after \x93 because a hex escape takes in all hex digits that follow, and
  // "2022" would become part of it.
  EXPECT_TRUE(ui.find("Loading SPC tornado database (1950\xE2\x80\x93" "2022)\xE2\x80\xA6"));
  EXPECT_FALSE(ui.find("Copy CSV")) << "no count row while the database loads";
  // An empty list: the count says 0 and its pair still exports the header line.
  view = tornado_climatology_view({{{35.0, -97.0}}, false, std::nullopt, {}, nullptr, false});
  // The lambda holds the view by reference, so this frame draws the one just assigned.
  ui.frame(draw);
  const auto count = ui.find("0 tornadoes on record");
  const auto copy = ui.find("Copy CSV"), save = ui.find("Save CSV\xE2\x80\xA6");
  ASSERT_TRUE(count && copy && save);
  EXPECT_GT(copy->min_x, count->max_x);
  EXPECT_GT(save->min_x, copy->max_x) << "Save CSV… outermost";
  EXPECT_GT(save->max_x, 380 - 2 * ImGui::GetStyle().WindowPadding.x) << "at the right end of the row";
  EXPECT_LT(std::abs(save->min_y - count->min_y), 8.0f) << "on the count's row";
  ASSERT_TRUE(ui.click("Copy CSV", draw));
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), "year,mag,start_lat,start_lon,end_lat,end_lon\n");
}

// The frame's page: a point clicked while the set loads is selected when the
// set arrives, the body shows it in the drawer, and Close keeps selection
// and set for the next opening.
TEST(TornadoClimatologyPage, APendingPointIsSelectedWhenTheSetArrivesAndCloseKeepsIt) {
  test_support::StillUiHarness ui(900, 700);
  TestRecord app;
  bool& open = app.ui->climatology->open;
  open = true;
  app.ui->climatology->tracks.loading = true;
  // The test holds the channel itself, so the set arrives exactly when it is sent below, with no
  // worker or file involved.
  app.ui->climatology->tracks.receiver = base::make_channel<TornadoDatabaseReply>();
  app.ui->climatology->pending_point = LonLat{-97.49, 35.34};
  // The page's rows as the frame runs them.
  const auto draw = [&] {
    // Intake runs before the window is drawn, so a set that has arrived is selected and shown
    // within the same frame.
    climatology_intake(app);
    if (const auto out = show_climatology_window(app.ui->drawer, app.ui->climatology, climatology_view(app.ui->climatology)))
      apply_climatology_outcome(app, *out);
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.find("Close")) << "the drawer's header";
  EXPECT_FALSE(app.ui->climatology->point) << "nothing selected before the set";
  EXPECT_TRUE(climatology_inputs(app.ui->climatology).tornadoes_loading);

  // Moore's track passes within 40 km; one 300 km off does not.
  std::vector<dezova::TornadoTrack> set = {{35.3, -97.6, 35.33, -97.4, 2013, 5, 20, 5},
                                           {37.9, -97.5, 38.0, -97.4, 2013, 5, 20, 2}};
  app.ui->climatology->tracks.receiver->send(std::move(set));
  ui.frame(draw);
  ASSERT_EQ(app.ui->climatology->point, (LonLat{-97.49, 35.34}));
  ASSERT_EQ(app.ui->climatology->selection.size(), 1u);
  EXPECT_EQ(app.ui->climatology->selection[0].year, 2013);
  EXPECT_FALSE(app.ui->climatology->pending_point);
  const auto in = climatology_inputs(app.ui->climatology);
  // The stored point is longitude first and the body's input is latitude first; swapping them
  // would still compile if built by hand from two doubles.
  EXPECT_EQ(in.point, (std::pair{35.34, -97.49})) << "latitude first";
  EXPECT_FALSE(in.tornadoes_loading);
  EXPECT_EQ(in.tornadoes.size(), 1u);
  EXPECT_TRUE(ui.find(kClimatologyTitle, "Copy CSV")) << "the body on the page";

  ASSERT_TRUE(ui.click("Close", draw));
  EXPECT_FALSE(open);
  EXPECT_EQ(app.ui->climatology->selection.size(), 1u);
  EXPECT_TRUE(app.ui->climatology->tracks.database);
}

}  // namespace
}  // namespace gustline
