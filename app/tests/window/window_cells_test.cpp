// The storm cells in the real window: the Tampa Bay storm products of
// 2021-04-19 19:02 from a loopback Level III store, a pane on KTBW and F6
// bound to the "Storm attributes" table, whose Sev numbers wear the ramp
// colours of those cells' severities; a fake gpsd puts the user ahead of a
// moving cell in chase mode, and the chase card at the bottom left has the
// red outline of a cell passing within 5 miles inside 20 minutes.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "app/actions/palette_actions.hpp"
#include "app/ui/widgets/popover.hpp"
#include "app/ui/storm_cells/storm_cells_view.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/storm_cells/storm_severity.hpp"
#include "base/rfc3339.hpp"
#include "dezova/products/level3/fetch.hpp"
#include "dezova/products/level3/storm_cell_table.hpp"
#include "dezova/tests/products/level3_test_util.hpp"
#include "test-support/data.hpp"
#include "test-support/gps_fake.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(CellsXvfb, RunsTheWindowCases) { window_test::run_suite_under_xvfb("CellsOnDisplay"); }

// A cell with motion, and a spot ahead of it on its track where the user
// stands: the cell nearest to that spot, coming within 5 miles inside 20 minutes.
struct CellsWindowChaseSpot {
  std::string id;
  double lon = 0, lat = 0;
};
std::optional<CellsWindowChaseSpot> cells_window_spot(const std::vector<gustline::StormCell>& cells) {
  for (const auto& c : cells) {
    if (!c.movement_deg || !c.movement_kt || *c.movement_kt < 10) continue;
    const double ahead_km = *c.movement_kt * 1.852 / 60.0 * 10;  // ten minutes ahead
    const auto at = gustline::destination_point(c.lon, c.lat, *c.movement_deg, ahead_km);
    const auto* nearest = gustline::find_cell_within_km(cells, at[0], at[1], 300);
    if (!nearest || nearest->id != c.id) continue;
    const auto pass = gustline::closest_pass(c.lat, c.lon, *c.movement_deg, *c.movement_kt, at[1], at[0]);
    if (pass.km * 0.621371 < 5 && pass.minute < 20) return CellsWindowChaseSpot{c.id, at[0], at[1]};
  }
  return std::nullopt;
}

// Pixels within 8 of each channel of `rgb` in the box.
std::size_t cells_window_count(const gustline::RgbaImage& im, const gustline::StormCellRgb& rgb, std::size_t x0,
                               std::size_t y0, std::size_t x1, std::size_t y1) {
  std::size_t n = 0;
  for (std::size_t y = y0; y < y1 && y < im.height; ++y)
    for (std::size_t x = x0; x < x1 && x < im.width; ++x) {
      const auto* p = &im.pixels[(y * im.width + x) * 4];
      n += std::abs(p[0] - rgb[0]) <= 8 && std::abs(p[1] - rgb[1]) <= 8 && std::abs(p[2] - rgb[2]) <= 8;
    }
  return n;
}

// The Sev numbers down the column x0..x1 of the drawer's table, top first: a
// run of lines holding green text is one number. Their glyphs are thinner
// than a pixel, so no pixel wears the full colour: the red of the colour is
// read from the brightest pixel over the row's background (the pixel at
// `bg_x`), scaled by that pixel's coverage as its green tells it (the ramp's
// green is 200 below 50).
std::vector<double> cells_window_sev_reds(const gustline::RgbaImage& im, std::size_t x0, std::size_t x1,
                                          std::size_t bg_x, std::size_t y0, std::size_t y1) {
  std::vector<double> out;
  const auto px = [&](std::size_t x, std::size_t y) { return &im.pixels[(y * im.width + x) * 4]; };
  std::optional<std::pair<std::size_t, std::size_t>> best;  // brightest pixel of the run
  for (std::size_t y = y0; y < y1 && y < im.height; ++y) {
    std::optional<std::pair<std::size_t, std::size_t>> line;
    for (std::size_t x = x0; x < x1 && x < im.width; ++x) {
      const auto* p = px(x, y);
      if (p[1] > 110 && p[1] > p[0] + 20 && p[1] > p[2] + 40 && (!line || p[1] > px(line->first, y)[1]))
        line = std::pair{x, y};
    }
    if (line && (!best || px(line->first, line->second)[1] > px(best->first, best->second)[1])) best = line;
    if (!line && best) {
      const auto* p = px(best->first, best->second);
      const auto* bg = px(bg_x, best->second);
      const double a = (p[1] - bg[1]) / (200.0 - bg[1]);
      out.push_back(bg[0] + (p[0] - bg[0]) / a);
      best.reset();
    }
  }
  return out;
}

// The Tampa Bay cells the window reads at 19:10 and the severity of each, as
// the window scores them (no ProbSevere objects and no rotation detections
// reach it).
struct TampaBayCells {
  std::vector<gustline::StormCell> cells;
  std::vector<std::uint8_t> severities;
};
TampaBayCells tampa_bay_cells(level3_test::Level3Services& store) {
  const base::VirtualClock clock(*base::parse_rfc3339("2021-04-19T19:10:00Z"));
  TampaBayCells out{dezova::level3::fetch_storm_cell_table(store.client(), "KTBW", clock), {}};
  for (const auto& c : out.cells) out.severities.push_back(gustline::storm_cell_severity(c, {}, {}));
  return out;
}

TEST(CellsOnDisplay, TheTampaBayCellsInTheirSeverityColoursAndTheRedChaseCard) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services store;
  store.put_tampa_bay_storm_products(dir);
  // The cells the window will read, and the colours their severities wear.
  auto [cells, severities] = tampa_bay_cells(store);
  ASSERT_FALSE(cells.empty());
  // The table opens most severe first: the red of the ramp colour of the
  // first twelve rows, which stand above the chase card.
  std::sort(severities.rbegin(), severities.rend());
  severities.resize(std::min<std::size_t>(severities.size(), 12));
  std::vector<int> reds;
  for (const auto s : severities) reds.push_back(gustline::storm_severity_colour(s)[0]);
  const auto spot = cells_window_spot(cells);
  ASSERT_TRUE(spot) << "no moving cell to stand ahead of";

  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  settings.chase_log = true;   // the chase rows show, with "Connect GPS (gpsd)"
  gustline::Binding table;
  table.shortcut.logical_key = gustline::LogicalKey::F6;
  table.action = gustline::binding_action::Palette{
      gustline::palette_action::OpenWindow{gustline::WindowKind::StormTable}};
  settings.keybinds = {table};
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));

  // The user stands still ahead of the cell.
  std::vector<test_support::NmeaFix> fixes(400, test_support::NmeaFix{spot->lat, spot->lon, true});
  test_support::write_nmea_log(home.path() / "spot.nmea", fixes);
  const test_support::SharedBindPort held_gpsd_port;
  const auto gpsd_port = held_gpsd_port.port();

  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, std::string(dezova::level3::kLevel3BucketUrl), store.server().base_url() + "/bucket");
  add_rewrite(env, "https://tgftp.nws.noaa.gov", store.server().base_url() + "/tgftp");
  env["GUSTLINE_TEST_NOW"] = "2021-04-19T19:10:00Z";
  env["GUSTLINE_TEST_GPSD_PORT"] = std::to_string(gpsd_port);
  std::string why;
  const Child window = open_window({"gustline://goto/KTBW,-82.4,27.7,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  test_support::GpsFake fake(home.path() / "spot.nmea", gpsd_port, 0.3);
  ASSERT_TRUE(fake.started()) << "gpsfake is not installed (scripts/setup installs gpsd-clients)";
  ASSERT_TRUE(screenshot_when(home.path(), "start.png", [](const gustline::RgbaImage&) { return true; }));
  // "Connect GPS (gpsd)" of the chase rows in the App section at the end of
  // the panel the pill opens; the pill then closes the panel so the drawer
  // has the left edge.
  std::string gps_why;
  ASSERT_TRUE(connect_gps_through_app_menu(home.path(), window.err, gps_why)) << gps_why;
  ASSERT_TRUE(click_at(home.path(), kPanelToggleX, kPanelToggleY));
  ASSERT_TRUE(press_key(home.path(), "F6")) << "xdotool is missing (scripts/setup installs it)";

  const gustline::StormCellRgb red{230, 70, 70};
  std::vector<double> sev_reds;
  std::size_t card_red = 0;
  const auto shot = screenshot_when(
      home.path(), "cells.png",
      [&](const gustline::RgbaImage& im) {
        // The drawer's table at the left, under its header row: the Sev numbers.
        sev_reds = cells_window_sev_reds(im, 16, 46, 50, 168, im.height / 2 + 200);
        // The card's outline at the bottom left.
        card_red = cells_window_count(im, red, 0, im.height / 2, im.width / 2, im.height);
        return sev_reds.size() >= reds.size() && card_red > 400;
      },
      120s);
  ASSERT_TRUE(shot) << slurp(window.err);
  ASSERT_GE(sev_reds.size(), reds.size()) << "the Sev numbers are not on screen";
  for (std::size_t i = 0; i < reds.size(); ++i)
    EXPECT_NEAR(sev_reds[i], reds[i], 12) << "row " << i << ": severity " << int(severities[i]);
  EXPECT_GT(card_red, 400u) << "the chase card has no red outline";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

// Opens the storm table and clicks its first row (the most severe cell):
// where the row flies the cell on the 1280 x 800 screen (popovers keep
// 10..1206 x 58..704, the table ends at 730); none when no row showed.
std::optional<std::array<int, 2>> cells_window_fly_first_row(const std::filesystem::path& home) {
  std::optional<int> first_row_y;
  const auto listed = open_storm_table(home, first_row_y);
  if (!listed || !first_row_y || !click_at(home, 300, *first_row_y + 4)) return std::nullopt;
  const auto placement = gustline::storm_pick_placement({0, 0, 1280, 800}, {10, 58, 1206, 704}, 730,
                                                        static_cast<float>(*first_row_y + 4));
  return std::array<int, 2>{static_cast<int>(placement.cell.x), static_cast<int>(placement.cell.y)};
}

// A row click in the 720-point table flies its cell to the map the table
// leaves in view: on this 1280-point screen the popover covers the table's
// right end and the cell's ring, in its severity's colour, stands halfway
// between the table's edge and the colour bar, where before it sat at the
// screen's middle, under the table.
TEST(CellsOnDisplay, ARowClickPutsTheCellClearOfTheTableAndItsPopover) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services store;
  store.put_tampa_bay_storm_products(dir);
  const auto [cells, severities] = tampa_bay_cells(store);
  ASSERT_FALSE(cells.empty());
  // The first row: the most severe cell.
  const auto rows =
      gustline::storm_table_row_order(cells, severities, gustline::StormCellSortColumn::Severity, true);
  ASSERT_FALSE(rows.empty());

  test_support::TempDir home;
  std::string why;
  const Child window = open_tampa_bay_window(home.path(), store.server().base_url(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const auto flown = cells_window_fly_first_row(home.path());
  ASSERT_TRUE(flown) << "the table shows no rows\n" << slurp(window.err);
  const int cx = (*flown)[0], cy = (*flown)[1];
  ASSERT_GT(cx, 730 + 10);
  // The ring wears the ramp colour of the cell's severity.
  const gustline::StormCellRgb ring = gustline::storm_severity_colour(severities[rows[0]]);
  std::size_t at_target = 0;
  const auto shot = screenshot_when(
      home.path(), "picked.png",
      [&](const gustline::RgbaImage& im) {
        at_target = cells_window_count(im, ring, cx - 10, cy - 10, cx + 11, cy + 11);
        return at_target >= 12;
      },
      120s);
  ASSERT_TRUE(shot) << slurp(window.err);
  EXPECT_GE(at_target, 12u) << "no ring of cell " << cells[rows[0]].id << " at " << cx << "," << cy;
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

// After a row click flew the most severe cell into view, a click on its
// ring on the map opens the cell's card beside the ring, not over it, inside
// the window and clear of the storm table; the card's Follow puts up the
// follow badge clear of the card. The boxes are the ones the window drew;
// the ring stays on screen beside the card.
TEST(CellsOnDisplay, AClickOnACellOpensItsCardBesideItClearOfTheTableAndTheFollowBadge) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services store;
  store.put_tampa_bay_storm_products(dir);
  const TampaBayCells tampa = tampa_bay_cells(store);
  const auto rows = gustline::storm_table_row_order(tampa.cells, tampa.severities,
                                                    gustline::StormCellSortColumn::Severity, true);
  ASSERT_FALSE(rows.empty()) << "no cells in the products";
  const std::string title = gustline::storm_cell_popover_title(tampa.cells[rows[0]].id);

  test_support::TempDir home, texts;
  const auto drawn = texts.path() / "drawn.txt";
  std::string why;
  const Child window =
      open_tampa_bay_window(home.path(), store.server().base_url(), why, {{"GUSTLINE_TEST_UI_TEXT", drawn.string()}});
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const auto flown = cells_window_fly_first_row(home.path());
  ASSERT_TRUE(flown) << "the table shows no rows\n" << slurp(window.err);
  const int cx = (*flown)[0], cy = (*flown)[1];
  const gustline::StormCellRgb ring = gustline::storm_severity_colour(tampa.severities[rows[0]]);
  const auto ring_shown = [&](const gustline::RgbaImage& im) {
    return cells_window_count(im, ring, cx - 10, cy - 10, cx + 11, cy + 11) >= 12;
  };
  ASSERT_TRUE(screenshot_when(home.path(), "flown.png", ring_shown, 120s) ) << "no ring at " << cx << "," << cy;

  // The boxes of the card, the table and the badge, drawn in one frame.
  struct Boxes {
    std::optional<DrawnItem> card, table, badge, follow;
  };
  const auto boxes = [&] {
    Boxes b;
    for (DrawnItem& item : drawn_items(drawn)) {
      if (item.label == title) b.card = item;
      else if (item.label == "Storm attributes") b.table = item;
      else if (item.label == "follow_badge") b.badge = item;
      else if (item.label == "\u2316 Follow") b.follow = item;
    }
    return b;
  };
  // The ring round the point clicked (the map right of the wide table is
  // too narrow for the card beside the identifier too).
  const DrawnItem cell_box = [&] {
    const gustline::PaneRect f = gustline::storm_cell_ring_box({static_cast<float>(cx), static_cast<float>(cy)});
    return DrawnItem{"", "cell", f.min_x, f.min_y, f.max_x, f.max_y};
  }();
  // The row's popover goes with Escape (the row placed it), the table stays.
  ASSERT_TRUE(test_support::wait_until([&] { return boxes().card.has_value(); }, 60s)) << "the row opened no card";
  ASSERT_TRUE(press_key(home.path(), "Escape", 1270, 790));
  ASSERT_TRUE(test_support::wait_until([&] { return !boxes().card; }, 60s)) << "Escape left the row's card";
  ASSERT_TRUE(boxes().table) << "Escape closed the table with the card";
  // A click on the ring opens the card where the pick puts it.
  Boxes b;
  test_support::wait_until(
      [&] {
        b = boxes();
        // The card settles a frame or two after it opens.
        if (b.card && b.table && b.follow && !b.card->meets(cell_box) && !b.card->meets(*b.table)) return true;
        click_at(home.path(), cx, cy);
        return false;
      },
      60s, 2s);
  ASSERT_TRUE(b.card && b.table && b.follow) << "no card for " << title << " after clicks on its ring\n"
                                             << slurp(drawn);
  const auto where = [](const DrawnItem& i) {
    return ::testing::Message() << i.label << " at " << i.min_x << "," << i.min_y << " to " << i.max_x << ","
                                << i.max_y;
  };
  EXPECT_FALSE(b.card->meets(cell_box)) << where(*b.card) << " covers the cell at " << cx << "," << cy;
  EXPECT_FALSE(b.card->meets(*b.table)) << where(*b.card) << " over " << where(*b.table);
  EXPECT_TRUE(b.card->min_x >= 0 && b.card->min_y >= 0 && b.card->max_x <= 1280 && b.card->max_y <= 800)
      << where(*b.card) << " leaves the window";
  const auto beside = screenshot_when(home.path(), "card.png", ring_shown, 30s);
  ASSERT_TRUE(beside);
  EXPECT_TRUE(ring_shown(*beside)) << "the card hides the ring it is about";

  // Follow: the badge stands clear of the card.
  ASSERT_TRUE(click_at(home.path(), static_cast<int>((b.follow->min_x + b.follow->max_x) / 2),
                       static_cast<int>((b.follow->min_y + b.follow->max_y) / 2)));
  test_support::wait_until(
      [&] {
        b = boxes();
        return b.badge && b.card && !b.badge->meets(*b.card);
      },
      60s);
  ASSERT_TRUE(b.badge && b.card) << "no follow badge with the card\n" << slurp(drawn);
  EXPECT_FALSE(b.badge->meets(*b.card)) << where(*b.badge) << " over " << where(*b.card);
  EXPECT_TRUE(b.badge->min_x >= 0 && b.badge->min_y >= 0 && b.badge->max_x <= 1280 && b.badge->max_y <= 800)
      << where(*b.badge) << " leaves the window";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

}  // namespace
