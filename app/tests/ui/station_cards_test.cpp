// Station cards: the nearest camera a card gets (a stream within 25 km
// before a nearer still), the card's rows worked out without a window (age,
// gust cells, sparklines, texts), the still shared by two cards of one
// camera and kept alive for the one left open, the cascade of windows, and
// a card's window closed by its button.

#include "app/ui/station_cards/station_cards_view.hpp"

#include <gtest/gtest.h>

#include "app/tests/test_record.hpp"
#include "app/ui/station_cards/station_cards_apply.hpp"
#include "app/ui/station_cards/station_cards_body.hpp"
#include "app/pane/pane_utils.hpp"
#include "app/tests/ui/fake_ui_textures.hpp"
#include "app/tests/ui_harness.hpp"

namespace {

using namespace gustline;
using namespace std::chrono_literals;

dezova::TrafficCamera station_card_camera(std::string source, double lat, double lon, bool stream) {
  dezova::TrafficCamera c;
  c.id = source + ":1";
  c.source = std::move(source);
  c.location_name = "I-35 at Main St";
  c.lat = lat;
  c.lon = lon;
  if (stream)
    c.stream_url = "http://127.0.0.1:9/" + c.source + ".m3u8";
  else
    c.image_url = "http://127.0.0.1:9/" + c.source + ".jpg";
  return c;
}

dezova::StationObs station_card_obs(std::string id, double lat, double lon) {
  dezova::StationObs s;
  s.station_id = std::move(id);
  s.name = "Norman ##Mesonet";
  s.lat = lat;
  s.lon = lon;
  s.source = dezova::StationSource::Mesonet;
  return s;
}

// A point `km` due north of (lat, lon).
double station_card_north(double lat, double km) { return lat + km / (12742.0 * 3.14159265358979 / 360.0); }

TEST(StationCards, TheNearestStreamWithin25KmBeatsANearerStill) {
  const double lat = 35.18, lon = -97.44;
  const std::vector<dezova::TrafficCamera> cameras{
      station_card_camera("far stream", station_card_north(lat, 25.2), lon, true),
      station_card_camera("stream", station_card_north(lat, 24.9), lon, true),
      station_card_camera("still", station_card_north(lat, 3), lon, false),
  };
  const auto* got = nearest_webcam_within_25km(cameras, lat, lon, true);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->source, "stream");
  EXPECT_NEAR(haversine_km(lat, lon, got->lat, got->lon), 24.9, 0.01);
  EXPECT_EQ(nearest_webcam_within_25km(cameras, lat, lon, false)->source, "still");
  EXPECT_FALSE(nearest_webcam_within_25km({}, lat, lon, true));
  // Two at the same distance: the earlier one.
  const std::vector<dezova::TrafficCamera> tie{station_card_camera("a", station_card_north(lat, 5), lon, true),
                                               station_card_camera("b", station_card_north(lat, 5), lon, true)};
  EXPECT_EQ(nearest_webcam_within_25km(tie, lat, lon, true)->source, "a");

  TestRecord app;
  std::vector<dezova::TrafficCamera> near{station_card_camera("still", station_card_north(lat, 3), lon, false)};
  near[0].nearby_place = "Norman";
  app.feeds.dot_cameras.hand(std::move(near));
  open_station_card(app, app, app, station_card_obs("NRMN", lat, lon));
  open_station_card(app, app, app, station_card_obs("NRMN", lat, lon));  // opened again, not twice
  ASSERT_EQ(app.feeds.watched_stations.size(), 1u);
  const WatchedStation& card = app.feeds.watched_stations[0];
  EXPECT_EQ(card.camera_still_url, "http://127.0.0.1:9/still.jpg");
  EXPECT_EQ(card.camera_label, "I-35 at Main St · Norman");
  EXPECT_EQ(card.camera_name, "still");
  EXPECT_FALSE(card.camera_stream);
  EXPECT_TRUE(app.feeds.camera_still_channel) << "the still was asked for";
}

TEST(StationCards, ACardWithoutACameraGetsOneWhenTheListGrows) {
  TestRecord app;
  open_station_card(app, app, app, station_card_obs("KOUN", 35.18, -97.44));
  EXPECT_FALSE(app.feeds.watched_stations[0].camera_still_url);
  std::vector<dezova::TrafficCamera> late{station_card_camera("late", 35.2, -97.44, false)};
  late[0].location_name = "Lindsey St";
  app.feeds.dot_cameras.hand(std::move(late));
  attach_nearest_cameras(app, app, app);
  EXPECT_EQ(app.feeds.watched_stations[0].camera_label, "Lindsey St") << "no \" · \" without a third text";
  EXPECT_TRUE(app.feeds.watched_stations[0].camera_still_url);
}

TEST(StationCards, CardsOfOneStillShareItsPictureUntilTheLastCloses) {
  TestRecord app;
  app.ui_textures = UiTextures(fake_ui_texture_upload);
  app.feeds.dot_cameras.hand({station_card_camera("still", 35.19, -97.44, false)});
  open_station_card(app, app, app, station_card_obs("A", 35.18, -97.44));
  open_station_card(app, app, app, station_card_obs("B", 35.18, -97.45));
  auto& cards = app.feeds.watched_stations;
  ASSERT_EQ(cards.size(), 2u);
  ASSERT_EQ(cards[0].camera_still_url, cards[1].camera_still_url);
  app.feeds.camera_still_channel->send({*cards[0].camera_still_url, RgbaImage{std::vector<std::uint8_t>(16, 255), 2, 2}});
  EXPECT_FALSE(station_card_pictures(app, app));
  ASSERT_TRUE(cards[0].texture);
  EXPECT_EQ(cards[0].texture, cards[1].texture) << "one picture for both";
  EXPECT_EQ(cards[0].texture->name, "station-still:http://127.0.0.1:9/still.jpg");
  const auto views = station_cards_view_model(cards, {}, nullptr, false);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1].key, "Mesonet:B");
  ASSERT_TRUE(views[0].picture);
  EXPECT_EQ(views[0].picture->texture, cards[0].texture->handle.id());
  EXPECT_EQ(views[0].picture->width, 2);
  EXPECT_EQ(views[1].default_pos.x, views[0].default_pos.x + 24) << "the second window steps down the cascade";

  // The first card's window closed.
  apply_station_cards_outcome(app, StationCardsOutcome{{"Mesonet:A"}});
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].key, "Mesonet:B");
  ASSERT_TRUE(cards[0].texture);
  EXPECT_EQ(app.ui_textures.find("station-still:http://127.0.0.1:9/still.jpg"), cards[0].texture)
      << "the card left open still holds a live picture";
  cards.clear();
  EXPECT_FALSE(app.ui_textures.find("station-still:http://127.0.0.1:9/still.jpg")) << "released with the last card";

  // A still whose cards have gone is released at once.
  app.feeds.camera_still_channel->send({"http://127.0.0.1:9/still.jpg", RgbaImage{std::vector<std::uint8_t>(16, 9), 2, 2}});
  station_card_pictures(app, app);
  EXPECT_FALSE(app.ui_textures.find("station-still:http://127.0.0.1:9/still.jpg"));
}

TEST(StationCards, TheNinthCardOpensWhereTheFirstDidAndTitlesLoseIdMarkers) {
  WatchedStation card;
  card.key = "Mesonet:NRMN";
  card.reading = station_card_obs("NRMN", 35.18, -97.44);
  const auto first = station_card_view(card, 0, base::SysTime{}, nullptr, false);
  EXPECT_EQ(first.title, "Norman Mesonet — Mesonet");
  EXPECT_EQ(first.window_name, "Norman Mesonet — Mesonet###station-cardMesonet:NRMN");
  EXPECT_EQ(first.default_pos.x, 80);
  EXPECT_EQ(first.default_pos.y, 90);
  EXPECT_EQ(station_card_view(card, 3, {}, nullptr, false).default_pos.x, 80 + 72);
  EXPECT_EQ(station_card_view(card, 8, {}, nullptr, false).default_pos.x, first.default_pos.x);
  EXPECT_EQ(station_card_view(card, 8, {}, nullptr, false).default_pos.y, first.default_pos.y);
  EXPECT_FALSE(first.camera_block) << "no camera: no block, caption or notice";
}

TEST(StationCardRows, AgeGustCellsAndTexts) {
  const base::SysTime now = std::chrono::sys_seconds{std::chrono::seconds(1'716'244'200)};
  const auto at = std::chrono::floor<std::chrono::seconds>(now);
  struct AgeCase {
    std::chrono::seconds age;
    const char* text;
    bool fresh;
  };
  for (const AgeCase& c : {AgeCase{299s, "updated 299s ago", true}, AgeCase{300s, "updated 5 min ago", false},
                           AgeCase{-40s, "updated 0s ago", true}}) {
    const StationAge a = station_observation_age(at - c.age, now);
    EXPECT_EQ(a.text, c.text);
    EXPECT_EQ(a.fresh, c.fresh);
  }

  // 45 s of samples: the 10 s and 30 s windows fill, the longer ones wait.
  std::deque<StationSample> history;
  for (int s = 0; s <= 45; s += 5) {
    StationSample sample;
    sample.at = now - 45s + std::chrono::seconds(s);
    sample.reading.wind_kt = static_cast<float>(10 + s / 5);
    if (s == 10) sample.reading.gust_kt = 31;  // outside the last 10 s and 30 s windows
    history.push_back(sample);
  }
  history.back().reading.gust_kt.reset();  // wind alone counts as the gust
  const auto cells = station_gust_cells(history);
  EXPECT_EQ(cells, (std::array<std::string, 6>{"19", "19", "—", "—", "—", "—"}));
  EXPECT_EQ(station_gust_cells({}), (std::array<std::string, 6>{"—", "—", "—", "—", "—", "—"}));
  history.front().at = now - 61s;  // 61 s spanned: the 60 s window reaches the gust
  EXPECT_EQ(station_gust_cells(history)[2], "31");

  WatchedStation card;
  card.key = "METAR:KOUN";
  card.reading = station_card_obs("KOUN", 35.245, -97.472);
  card.reading.source = dezova::StationSource::Metar;
  card.reading.temperature_c = 25;
  card.reading.wind_kt = 12;
  card.reading.wind_dir_deg = 22.4f;
  card.reading.observed_at = at - 299s;
  StationSample e;
  e.efield_kv_per_m = 0.5f;
  card.history = {e};
  const auto v = station_card_view(card, 0, now, nullptr, true);
  EXPECT_EQ(v.temperature, "77.0°F");
  EXPECT_EQ(v.humidity, "Humidity —");
  EXPECT_EQ(v.wind_line, "12 kt sustained");
  EXPECT_EQ(v.gust_line, "from 22°");
  EXPECT_EQ(v.efield, "+0.500 kV/m");
  EXPECT_EQ(v.position, "35.245, -97.472");
  EXPECT_EQ(v.clock, "22:30:00Z");
  ASSERT_TRUE(v.age);
  EXPECT_EQ(v.age->text, "updated 299s ago");
  EXPECT_EQ(station_card_view(card, 0, now, nullptr, false).efield, "+0.500 mV/m");

  // Each figure in each of the Units setting's choices.
  card.reading.dewpoint_c = 18.5f, card.reading.gust_kt = 30, card.reading.elevation_m = 357;
  const struct {
    StationCardUnits units;
    const char *temperature, *dewpoint, *wind, *gust, *elevation;
  } unit_cases[] = {
      {{VelocityUnit::Knots, TempUnit::Fahrenheit}, "77.0°F", "Dewpoint 65.3°F", "12 kt sustained",
       "gusting 30 kt from 22°", "1171 ft"},
      {{VelocityUnit::MetersPerSecond, TempUnit::Celsius}, "25.0°C", "Dewpoint 18.5°C", "6 m/s sustained",
       "gusting 15 m/s from 22°", "357 m"},
      {{VelocityUnit::Mph, TempUnit::Celsius}, "25.0°C", "Dewpoint 18.5°C", "14 mph sustained",
       "gusting 35 mph from 22°", "1171 ft"},
  };
  for (const auto& u : unit_cases) {
    const auto w = station_card_view(card, 0, now, nullptr, false, u.units);
    EXPECT_EQ(w.temperature, u.temperature);
    EXPECT_EQ(w.dewpoint, u.dewpoint);
    EXPECT_EQ(w.wind_line, u.wind);
    EXPECT_EQ(w.gust_line, u.gust);
    EXPECT_EQ(w.elevation, u.elevation);
  }
}

TEST(StationCardRows, SparklineRangeLabelsAndFlatLines) {
  struct Case {
    std::vector<float> values;
    const char* label;
  };
  const Case cases[] = {
      {{0.5f, 0.9f}, "0.500 – 0.900"},
      {{2.5f, 7.0f}, "2.5 – 7.0"},
      {{-12.0f, 3.0f}, "-12 – 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(station_sparkline_layout(c.values, 0, 0, 100, 26).range_label, c.label);
  EXPECT_TRUE(station_sparkline_layout(std::vector<float>{4.0f}, 0, 0, 100, 26).collecting);
  const auto flat = station_sparkline_layout(std::vector<float>{5, 5, 5}, 0, 0, 100, 26);
  ASSERT_EQ(flat.points.size(), 3u);
  for (const ImVec2& p : flat.points) EXPECT_EQ(p.y, 25) << "clamped one point above the bottom";
  EXPECT_EQ(flat.points[2].x, 100);
}

TEST(StationCardRows, TheBodyShowsThePlaceholderNoticeAndCollectingLines) {
  test_support::UiHarness ui;
  WatchedStation card;
  card.key = "Mesonet:NRMN";
  card.reading = station_card_obs("NRMN", 35.18, -97.44);
  card.camera_still_url = "http://127.0.0.1:9/still.jpg";
  card.camera_name = "ODOT";
  card.camera_label = "I-35 %s";
  const auto v = station_card_view(card, 0, {}, nullptr, false);
  ui.frame([&] {
    ImGui::Begin(v.window_name.c_str());
    show_station_card_body(v);
    ImGui::End();
  });
  EXPECT_TRUE(ui.find("Waiting for a frame…"));
  EXPECT_TRUE(ui.find("ODOT"));
  EXPECT_TRUE(ui.find("I-35 %s"));
  EXPECT_TRUE(ui.find("NOT FOR BROADCAST WITHOUT OWNER PERMISSION"));
  EXPECT_TRUE(ui.find("collecting…"));
  EXPECT_TRUE(ui.find("Electric field (ionospheric, PPEF)"));
}

// The body draws a window per card and answers the one whose close button
// was pressed; the record is left to the apply.
TEST(StationCards, TheCloseButtonOfACardAnswersItsKey) {
  test_support::UiHarness ui;
  TestRecord app;
  open_station_card(app, app, app, station_card_obs("A", 35.18, -97.44));
  open_station_card(app, app, app, station_card_obs("B", 36.18, -97.44));
  const auto views = station_cards_view_model(app.feeds.watched_stations, {}, nullptr, false);
  StationCardsOutcome outcome;
  const auto draw = [&] { outcome = draw_station_cards(views); };
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(outcome.closed.empty());
  const auto windows = ui.drawn_windows();
  const auto second = std::ranges::find(windows, views[1].window_name, &test_support::DrawnWindow::name);
  ASSERT_NE(second, windows.end());
  // The close cross sits at the title bar's right end.
  ImGui::SetCurrentContext(ui.context());
  const float font = ImGui::GetFontSize();
  ui.mouse_to(second->max_x - ImGui::GetStyle().FramePadding.x - font / 2,
              second->min_y + ImGui::GetStyle().FramePadding.y + font / 2);
  ui.frame(draw);
  ui.mouse_button(true);
  ui.frame(draw);
  ui.mouse_button(false);
  ui.frame(draw);
  EXPECT_EQ(outcome.closed, std::vector<std::string>{"Mesonet:B"});
  EXPECT_EQ(app.feeds.watched_stations.size(), 2u) << "the draw closes nothing in the record";
  apply_station_cards_outcome(app, outcome);
  ASSERT_EQ(app.feeds.watched_stations.size(), 1u);
  EXPECT_EQ(app.feeds.watched_stations[0].key, "Mesonet:A");
}

}  // namespace
