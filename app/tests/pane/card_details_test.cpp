// The webcam and damage-survey cards: their texts, titles, accents, links
// and picture keys, and a picture asked for once per key and run.

#include "app/pane/card_details.hpp"

#include <gtest/gtest.h>

#include "app/frame/map_area.hpp"
#include "app/frame/map_cards.hpp"
#include "app/ui/feature_details/feature_details_body.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/feature_details/feature_details_view.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/feature_details/feature_details_view.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/ui/fake_ui_textures.hpp"

namespace {

using namespace gustline;

// Follows a card from its record to the screen. Webcam and survey records are first turned into
// title, text, colour, link and picture key. Opening a card then notes that key as asked for; the
// picture or its failure arrives through picture_results, and take_card_pictures must run before
// the view can show either. The last tests start from the map, where the click layers decide which
// target a click finds and the result is applied to the app. The sample camera has a percent sign
// in its name, to show that names are not read as formats, and its first view is out of order.
dezova::WebcamSite card_details_camera(bool provider) {
  dezova::WebcamSite c;
  c.name = "Norman %s";
  c.icao = "KOUN";
  c.region = "Oklahoma";
  c.cameras = {{"North", "toward OKC", "https://cams.example/n.jpg", 0.0f, 101, true},
               {"East", "toward Shawnee", "https://cams.example/e.jpg", 90.0f, 102, false}};
  if (provider) c.link = "https://cams.example/site/1";
  return c;
}

TEST(CardDetails, WebcamCardTextsLinkAndTheFirstWorkingView) {
  const FeatureDetail faa = webcam_card_detail(card_details_camera(false));
  EXPECT_EQ(faa.title, "Norman %s webcam");
  EXPECT_EQ(faa.text,
            "Oklahoma (KOUN)\nNorth  toward OKC  (out of order)\nEast  toward Shawnee\n\nFAA WeatherCams");
  // View 101 comes first but is out of order, so the picture is that of the next working one.
  EXPECT_EQ(faa.image_key, "cam:102");
  EXPECT_FALSE(faa.link);
  EXPECT_EQ(faa.colour, (std::array<std::uint8_t, 4>{110, 180, 240, 255}));

  const FeatureDetail listed = webcam_card_detail(card_details_camera(true));
  // The credit at the foot changes with the link: a site that has one names the webcam directory
  // instead of the FAA.
  EXPECT_TRUE(listed.text.ends_with(std::string("\nWebcams provided by ") + kWebcamDirectoryName));
  ASSERT_TRUE(listed.link);
  EXPECT_EQ(listed.link->second, "https://cams.example/site/1");

  dezova::WebcamSite broken = card_details_camera(false);
  // Without a region the whole first line goes, the station code with it, so the text starts at
  // the views.
  broken.region.clear();
  for (auto& v : broken.cameras) v.out_of_order = true;
  const FeatureDetail none = webcam_card_detail(broken);
  EXPECT_FALSE(none.image_key) << "every view out of order: no picture";
  EXPECT_TRUE(none.text.starts_with("North  toward OKC  (out of order)\nEast  toward Shawnee  (out of order)\n"));
}

TEST(CardDetails, SurveyLinesByConditionAndTheRatingsAccent) {
  dezova::DamagePoint s;
  s.efscale = "EF2";
  s.damage_txt = "Roof removed";
  s.office = "OUN";
  s.windspeed = 120;
  s.injuries = 2;
  // The 15 seconds are there to be dropped: the card shows 22:31.
  s.stormdate = std::chrono::sys_days{std::chrono::year{2024} / 5 / 20} + std::chrono::hours(22) +
                std::chrono::minutes(31) + std::chrono::seconds(15);
  s.image = "2024/OUN/photo1.jpg";
  const FeatureDetail d = survey_card_detail(s);
  EXPECT_EQ(d.title, "EF2 damage");
  // Injuries alone bring up the casualty line, with the deaths given as 0.
  EXPECT_EQ(d.text,
            "Roof removed\nEstimated wind: 120 mph\nDeaths 0 · injuries 2\nStorm: 2024-05-20 22:31 UTC\n\n"
            "NWS OUN survey (DAT)");
  EXPECT_EQ(d.colour, (std::array<std::uint8_t, 4>{245, 165, 50, 255}));
  EXPECT_EQ(d.image_key, "dat:2024/OUN/photo1.jpg");
  EXPECT_FALSE(d.link);

  struct Case {
    const char* rating;
    const char* title;
    std::array<std::uint8_t, 4> colour;
  };
  // Ratings off the EF scale, the older F scale and an empty rating all get the grey accent. The
  // colour is looked up from the trimmed rating but the title keeps it as written, hence the two
  // spaces after EF5.
  for (const Case& c : {Case{"EF6", "EF6 damage", {160, 160, 165, 255}}, Case{"F3", "F3 damage", {160, 160, 165, 255}},
                        Case{"", "Surveyed damage", {160, 160, 165, 255}},
                        Case{" EF5 ", " EF5  damage", {200, 60, 200, 255}}}) {
    dezova::DamagePoint p;
    p.efscale = c.rating;
    const FeatureDetail got = survey_card_detail(p);
    EXPECT_EQ(got.title, c.title);
    EXPECT_EQ(got.colour, c.colour) << c.rating;
    // With nothing else known, the wind and storm lines are left out as well; the double space is
    // the empty office name.
    EXPECT_EQ(got.text, "\nNWS  survey (DAT)") << "no deaths line for none";
    EXPECT_FALSE(got.image_key);
  }
}

TEST(CardDetails, ASecondClickShowsTheCardAgainAndAsksForNothing) {
  TestRecord app;
  const dezova::WebcamSite camera = card_details_camera(false);
  // A storm cell card is already open, to show that opening the webcam card closes it.
  app.ui->storm_cells_window->card = dezova::StormCell{};
  open_webcam_card(app, app, app, camera, {200, 150});
  ASSERT_TRUE(app.ui->feature_details->card);
  EXPECT_EQ(app.ui->feature_details->card->title, "Norman %s webcam");
  EXPECT_FALSE(app.ui->storm_cells_window->card);
  EXPECT_EQ(app.feeds.pictures_asked, (std::set<std::string, std::less<>>{"cam:102"}));
  app.ui->feature_details->card.reset();
  // A second key is put in by hand, so the set must stay at exactly two when the same camera is
  // opened again.
  app.feeds.pictures_asked.insert("dat:a.jpg");
  open_webcam_card(app, app, app, camera, {10, 10});
  ASSERT_TRUE(app.ui->feature_details->card);
  EXPECT_EQ(app.feeds.pictures_asked.size(), 2u);
  ASSERT_TRUE(app.ui->popover_anchor);
  // The card moves to the newer click even though its picture is not asked for again.
  EXPECT_EQ((*app.ui->popover_anchor)[0], 10);

  // An arrived picture becomes the card's "pficon:" picture, straight alpha.
  std::vector<RgbaImage> uploaded;
  // Keeps a copy of each image on its way to the fake upload, so the pixels can be checked
  // afterwards.
  app.ui_textures = UiTextures([&](std::string name, const RgbaImage& image) {
    uploaded.push_back(image);
    return fake_ui_texture_upload(std::move(name), image);
  });
  app.feeds.picture_results->send({"cam:102", RgbaImage{{100, 50, 0, 128}, 1, 1}});
  take_card_pictures(app, app);
  ASSERT_EQ(uploaded.size(), 1u);
  // The picture arrives with its colours multiplied by alpha, and that is undone before the
  // upload: 100 * 255 / 128 rounds to 199 and 50 * 255 / 128 to 100. Alpha itself is unchanged.
  EXPECT_EQ(uploaded[0].pixels, (std::vector<std::uint8_t>{199, 100, 0, 128}));
  ASSERT_TRUE(app.feeds.picture_textures.contains("cam:102"));
  EXPECT_EQ(app.feeds.picture_textures["cam:102"]->name, "pficon:cam:102");
}

// A picture that will not come shows why, where "loading image…" stood; the
// key is still not asked for again.
TEST(CardDetails, AFailedPictureShowsItsReasonInsteadOfLoading) {
  EXPECT_EQ(detail_picture_line(std::nullopt), "loading image…");
  // The reason is shown as it came, percent sign and all.
  EXPECT_EQ(detail_picture_line(std::string("HTTP 404 %s")), "image unavailable: HTTP 404 %s");

  TestRecord app;
  app.ui_textures = UiTextures(fake_ui_texture_upload);
  open_webcam_card(app, app, app, card_details_camera(false), {200, 150});
  test_support::UiHarness ui;
  // Goes through the view as the app holds it at that moment, so each frame shows the latest
  // picture state; with no view nothing is drawn.
  const auto draw = [&] {
    if (const auto view = feature_details_view(app, app))
      (void)show_feature_details(view->detail, view->picture, view->anchor, view->failure);
  };
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, "loading image…"));

  // A failure travels the same way as a picture: an empty image with the reason beside it. No
  // texture may be stored for it.
  app.feeds.picture_results->send({"cam:102", RgbaImage{}, std::string("HTTP 404 %s")});
  take_card_pictures(app, app);
  EXPECT_FALSE(app.feeds.picture_textures.contains("cam:102"));
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, "image unavailable: HTTP 404 %s"));
  EXPECT_FALSE(ui.find(kFeatureDetailsWindow, "loading image…"));

  // Opened again: the reason stays and nothing more is asked.
  app.ui->feature_details->card.reset();
  // The key is still among those asked for, so the count stays at 1 and the stored reason is what
  // the reopened card has to show.
  open_webcam_card(app, app, app, card_details_camera(false), {20, 20});
  EXPECT_EQ(app.feeds.pictures_asked.size(), 1u);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, "image unavailable: HTTP 404 %s"));
}

// The tracked cells are click targets only in a pane that can pick them:
// there they hold off the radar-site pick under them.
TEST(CardDetails, StormCellsJoinTheClickLayersWhereThePaneCanPickThem) {
  TestRecord app({.panes = {"KTLX"}, .view = {mercator_x(-97.2778), mercator_y(35.3331)}});
  dezova::StormCell cell;
  cell.id = "K4";
  cell.lon = -97.25;
  cell.lat = 35.34;
  app.feeds.cells.cells = {cell};
  app.feeds.cells.cells_site = "KTLX";
  // A cell is listed when three things hold together: the overlay is on, the cells come from the
  // pane's own radar, and the cursor is on the last frame, which is index 2 of 3. Each later row
  // breaks one of them.
  const struct {
    const char* what;
    bool cells_on;
    std::optional<std::string> cells_site;
    std::size_t frames, cursor;
    bool listed;
  } cases[] = {
      {"cells on, the pane's site, newest frame", true, "KTLX", 3, 2, true},
      {"Cells off", false, "KTLX", 3, 2, false},
      {"cells of another radar", true, "KFWS", 3, 2, false},
      {"an older frame on show", true, "KTLX", 3, 1, false},
  };
  for (const auto& c : cases) {
    // The app is shared by all rows, so every condition is set again for each.
    overlay_on(app.overlays, OverlayKind::Cells) = c.cells_on;
    app.feeds.cells.cells_site = c.cells_site;
    app.panes[0].frame_keys.assign(c.frames, {});
    app.panes[0].frame_cursor = c.cursor;
    app.panes[0].scan = std::make_shared<PaneScan>();
    const MapClickLayers layers = map_click_layers(app, app, app, 0);
    ASSERT_EQ(layers.storm_cells.size(), c.listed ? 1u : 0u) << c.what;
    if (c.listed) {
      EXPECT_EQ(layers.storm_cells[0], (LonLat{-97.25, 35.34}));
    }
  }
  // There is one pane, so index 5 must give empty layers and not read past the end.
  EXPECT_TRUE(map_click_layers(app, app, app, 5).storm_cells.empty()) << "a pane that is not there";
}

TEST(CardDetails, FeedClicksOpenTheStationCardThePeersStreamAndTheSurveyCard) {
  // The view is centred on the spot where every target below is placed, so a click in the middle
  // of the 800 x 600 rectangle hits them all.
  TestRecord app({.panes = {std::nullopt}, .view = {mercator_x(-97.44), mercator_y(35.18), 10}});
  const PaneRect rect{0, 0, 800, 600};
  const ScreenPoint centre{400, 300};
  app.tool = MapTool::Interrogate;
  // Radar sites are switched off so that none can take the click.
  overlay_on(app.overlays, OverlayKind::RadarSites) = false;
  RecordingActionHost host;
  // The layers are built anew at each click, which is how a target added since the last one is
  // found.
  const auto click = [&] {
    const MapClickResult r = handle_map_click(app, 0, rect, centre, map_click_layers(app, app, app, 0));
    apply_map_click(app, app, app, app, r, centre, host);
    return r.kind;
  };

  overlay_on(app.overlays, OverlayKind::Dat) = true;
  dezova::DamagePoint survey;
  survey.efscale = "EF1";
  survey.office = "OUN";
  survey.lon = -97.44;
  survey.lat = 35.18;
  // Nothing is removed between the steps, so they also fix the precedence at one point: the survey
  // answers while it is alone, the peer goes before the survey, and the station goes before both.
  app.feeds.damage.hand({.points = {survey}});
  EXPECT_EQ(click(), MapClick::survey_card);
  ASSERT_TRUE(app.ui->feature_details->card);
  EXPECT_EQ(app.ui->feature_details->card->title, "EF1 damage");

  app.peers["p1"] = Peer{"p1", "Chaser ##1", -97.44, 35.18, 0, "http://127.0.0.1:9/dash.mjpg"};
  EXPECT_EQ(click(), MapClick::peer_link);
  ASSERT_TRUE(app.video_window);
  // A click on a peer opens the video window on that peer's own stream address.
  EXPECT_EQ(app.video_window->url, "http://127.0.0.1:9/dash.mjpg");

  overlay_on(app.overlays, OverlayKind::Stations) = true;
  dezova::StationObs station;
  station.station_id = "NRMN";
  station.source = dezova::StationSource::Mesonet;
  station.lon = -97.44;
  station.lat = 35.18;
  app.feeds.station_readings.hand({station});
  EXPECT_EQ(click(), MapClick::station_card);
  ASSERT_EQ(app.feeds.watched_stations.size(), 1u);
  // The station is watched under its source and id joined by a colon, which keeps equal ids from
  // different networks apart.
  EXPECT_EQ(app.feeds.watched_stations[0].key, "Mesonet:NRMN");
}

}  // namespace
