// Warnings and alert rules in the real window: a key bound to the "Alert
// rules" window shows a rule whose marker is gone with its warning row in
// amber; a link to KTLX on 2013-05-20 and the key bound to the verification
// window score OUN's day (the office that runs KTLX), then a typed
// office's, against a loopback stand-in for the mesonet's verification
// service, verified rows in green and missed ones in red; a key bound to
// the Climatology tool and a click near Norman load central Oklahoma's
// tornadoes in the database's published CSV form from a loopback
// server: the page opens in the drawer with its counts and the tracks near
// the point are drawn in their ratings' colours; a key bound to the
// "Location Markers" page, an address typed into "Add by address" and
// Return: the loopback place search's answer becomes a saved marker.

#include <signal.h>

#include <array>
#include <optional>

#include <gtest/gtest.h>

#include "app/pane/overlays/tool_overlays.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "base/json_value.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(AlertsXvfb, RunsTheWindowCases) { window_test::run_suite_under_xvfb("AlertsOnDisplay"); }

gustline::Binding alerts_window_key(gustline::LogicalKey key, gustline::WindowKind window) {
  gustline::Binding b;
  b.shortcut.logical_key = key;
  b.action = gustline::binding_action::Palette{gustline::palette_action::OpenWindow{window}};
  return b;
}

// Text in (240, 170, 60): its edges blend into the dark window, so the hue
// is counted (green about 0.7 of red, blue about 0.25), not the exact colour.
std::size_t alerts_window_amber_pixels(const gustline::RgbaImage& im) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < im.pixels.size(); i += 4) {
    const int r = im.pixels[i], g = im.pixels[i + 1], b = im.pixels[i + 2];
    n += r > 120 && g * 100 >= r * 62 && g * 100 <= r * 80 && b * 100 <= r * 40;
  }
  return n;
}

TEST(AlertsOnDisplay, ARuleWhosePlaceIsGoneShowsItsWarningRow) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  gustline::AlertRule rule;
  rule.id = "r1";
  rule.trigger = dezova::rule_trigger::Tds{};
  rule.place = gustline::rule_place::Marker{"gone"};
  settings.alert_rules = {rule};
  settings.keybinds = {alerts_window_key(gustline::LogicalKey::F6, gustline::WindowKind::AlertRules)};
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  std::string why;
  const Child window =
      open_window({"gustline://goto/KTLX,-97.3,35.3,7"}, window_env_without_basemap(home.path()), home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(press_key(home.path(), "F6")) << "xdotool is missing (scripts/setup installs it)";
  std::size_t amber = 0;
  const auto shot = screenshot_when(home.path(), "rules.png", [&](const gustline::RgbaImage& im) {
    amber = alerts_window_amber_pixels(im);
    return amber > 40;
  });
  ASSERT_TRUE(shot);
  EXPECT_GT(amber, 40u) << "no warning row in (240, 170, 60)";
  EXPECT_LT(amber, 20000u) << "amber all over: not the warning row";
  EXPECT_TRUE(ends_on_sigterm(window));
}

TEST(AlertsOnDisplay, AScoredVerificationDay) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer cow;
  const std::string body = test_support::source_fixture("dezova/tests/fixtures/reports/cow-oun-20130520.json");
  cow.route("GET", "/api/1/cow.json", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, body};
  });
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  settings.keybinds = {alerts_window_key(gustline::LogicalKey::F6, gustline::WindowKind::Verify)};
  settings.time_display = gustline::TimeDisplay::Utc;
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://mesonet.agron.iastate.edu", cow.base_url());
  std::string why;
  const Child window =
      open_window({"gustline://goto/KTLX,-97.3,35.3,8,2013-05-20T20:00:00Z"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  // The verification's request is the one on its own path: the pane's
  // archive asks the same host for other products.
  const auto cow_request = [&](std::string_view wfo) -> std::optional<test_support::FixtureRequest> {
    for (const auto& r : cow.requests())
      if (r.path == "/api/1/cow.json" && (wfo.empty() || r.query_param("wfo") == wfo)) return r;
    return std::nullopt;
  };
  // The page opens on the pane's day and the view's office (OUN, which
  // runs KTLX) and scores them at once.
  ASSERT_TRUE(press_key(home.path(), "F6"));
  ASSERT_TRUE(test_support::wait_until([&] { return cow_request("").has_value(); }, 60s)) << slurp(window.err);
  EXPECT_EQ(cow_request("")->query_param("wfo"), "OUN") << "the first score is not the view's office";
  // The page slides into the drawer at the left and settles there (its
  // fill near the window's left edge where the map was dark, the map dark
  // again past its right edge); a click in its office field, then the
  // letters replace its text, Return leaves the field, and "Verify" scores
  // the day again.
  ASSERT_TRUE(screenshot_when(home.path(), "form.png", [&](const gustline::RgbaImage& im) {
    const auto lit = [&](std::size_t x) {
      const auto* p = &im.pixels[(std::size_t(400) * im.width + x) * 4];
      return p[0] + p[1] + p[2] > 50;
    };
    return lit(30) && lit(300) && !lit(580);
  }));
  ASSERT_TRUE(click_at(home.path(), 92, 126));
  ASSERT_TRUE(press_key(home.path(), "ctrl+a"));
  ASSERT_TRUE(type_text(home.path(), "FWD"));
  ASSERT_TRUE(press_key(home.path(), "Return"));
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        click_at(home.path(), 325, 126);
        return cow_request("FWD").has_value();
      },
      60s, 1s))
      << "the typed office was never scored\n" << slurp(window.err);
  EXPECT_EQ(cow_request("FWD")->query_param("begints"), "2013-05-20T00:00:00+00:00");
  std::size_t verified = 0, missed = 0;
  const auto shot = screenshot_when(home.path(), "verified.png", [&](const gustline::RgbaImage& im) {
    verified = count_colour(im, 120, 220, 140, 10);
    missed = count_colour(im, 230, 130, 130, 10);
    return verified > 60 && missed > 30;
  });
  ASSERT_TRUE(shot);
  EXPECT_GT(verified, 60u) << "no verified rows in (120, 220, 140)";
  EXPECT_GT(missed, 30u) << "no missed rows in (230, 130, 130)";
  EXPECT_TRUE(ends_on_sigterm(window));
}

// Pixels of each rating's track colour (EF0 to EF5) on the map around the
// click: right of the drawer, above the status toasts of the unserved hosts.
std::array<std::size_t, 6> alerts_window_track_pixels(const gustline::RgbaImage& im) {
  std::array<std::size_t, 6> n{};
  for (std::uint8_t rating = 0; rating < 6; ++rating) {
    const auto c = gustline::tornado_track_colour(rating);
    n[rating] = count_colour(im, c.r, c.g, c.b, 8, 420, 250, 900, 600);
  }
  return n;
}

TEST(AlertsOnDisplay, AClimatologyClickListsTheTornadoesNearThePoint) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  server.file(std::string(dezova::kTornadoDatabasePath),
              test_support::source_fixture("dezova/tests/fixtures/reports/tornadoes-central-oklahoma.csv"),
              {{"Content-Type", "text/csv"}});
  const std::string history = test_support::source_fixture("dezova/tests/fixtures/reports/vtec-events-bypoint.json");
  server.route("GET", "/json/vtec_events_bypoint.py", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, history};
  });
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  settings.seeded_workspaces = true;
  gustline::Binding b;
  b.shortcut.logical_key = gustline::LogicalKey::F6;
  b.action = gustline::binding_action::Palette{gustline::palette_action::Tool{gustline::MapTool::Climatology}};
  settings.keybinds = {b};
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = window_env_without_basemap(home.path());
  for (const std::string_view host : {dezova::service::kSpc, dezova::service::kIem, dezova::service::kNwsApi})
    add_rewrite(env, std::string(host), server.base_url());
  std::string why;
  const Child window =
      open_window({"gustline://goto/KTLX,-97.3,35.35,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const auto before = screenshot_when(home.path(), "climatology-before.png", [](const auto&) { return true; });
  ASSERT_TRUE(before);
  const auto tracks_before = alerts_window_track_pixels(*before);
  const auto asked = [&](std::string_view path) {
    for (const auto& r : server.requests())
      if (r.path == path) return true;
    return false;
  };
  // A key lost on a loaded machine: pressed and clicked again until the
  // database is asked for.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        // Near Norman, west of KTLX's mark and clear of the drawer.
        return press_key(home.path(), "F6") && click_at(home.path(), 600, 430) &&
               test_support::wait_until([&] { return asked(dezova::kTornadoDatabasePath); }, 5s);
      },
      90s))
      << "the Climatology click asked for no tornado database\n"
      << slurp(window.err);
  // Near Norman the fixture holds two EF5 tracks (1999, 2013) and three EF4
  // ones (its Joplin EF5, some 330 km off, is not among them).
  std::array<std::size_t, 6> tracks{};
  const auto shot = screenshot_when(home.path(), "climatology.png", [&](const gustline::RgbaImage& im) {
    tracks = alerts_window_track_pixels(im);
    const auto* page = &im.pixels[(std::size_t(400) * im.width + 300) * 4];
    return tracks[5] >= tracks_before[5] + 60 && tracks[4] >= tracks_before[4] + 60 &&
           page[0] + page[1] + page[2] > 50;
  });
  ASSERT_TRUE(shot) << slurp(window.err);
  EXPECT_GE(tracks[5], tracks_before[5] + 60) << "no EF5 track in (200, 60, 220)";
  EXPECT_GE(tracks[4], tracks_before[4] + 60) << "no EF4 track in (220, 50, 90)";
  EXPECT_TRUE(asked("/json/vtec_events_bypoint.py")) << "the point's warning history";
  EXPECT_TRUE(ends_on_sigterm(window));
}

TEST(AlertsOnDisplay, AnAddressTypedOnTheMarkersPageBecomesASavedMarker) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer places;
  const std::string place = test_support::source_fixture("dezova/tests/fixtures/places/search-norman.json");
  places.route("GET", "/search", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, place};
  });
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  settings.seeded_workspaces = true;
  settings.keybinds = {alerts_window_key(gustline::LogicalKey::F6, gustline::WindowKind::Markers)};
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, std::string(dezova::service::kPlaceSearch), places.base_url());
  std::string why;
  const Child window = open_window({"gustline://goto/KTLX,-97.3,35.3,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(press_key(home.path(), "F6"));
  // The page settled in the drawer: its fill where the map was dark.
  ASSERT_TRUE(screenshot_when(home.path(), "markers-form.png", [&](const gustline::RgbaImage& im) {
    const auto* p = &im.pixels[(std::size_t(400) * im.width + 300) * 4];
    return p[0] + p[1] + p[2] > 50;
  }));
  // The address field under "Add by address", then the place and Return.
  ASSERT_TRUE(click_at(home.path(), 150, 146));
  ASSERT_TRUE(type_text(home.path(), "Norman"));
  ASSERT_TRUE(press_key(home.path(), "Return", 150, 146));
  ASSERT_TRUE(test_support::wait_until([&] { return !places.requests().empty(); }, 60s))
      << "the page asked the place search nothing\n"
      << slurp(window.err);
  EXPECT_EQ(places.requests()[0].query, "q=Norman&format=json&limit=1");
  // The marker is saved as soon as the answer is taken.
  const auto settings_file = config_dir(home.path()) / "settings.json";
  ASSERT_TRUE(test_support::wait_until(
      [&] { return slurp(settings_file).find("Norman, Cleveland County") != std::string::npos; }, 60s))
      << slurp(window.err);
  ASSERT_TRUE(screenshot_when(home.path(), "markers-added.png", [](const auto&) { return true; }));
  EXPECT_TRUE(ends_on_sigterm(window));
  const auto saved = base::json::parse_document(slurp(settings_file));
  ASSERT_TRUE(saved && saved->as_object());
  const auto markers = gustline::salvage_settings(*saved->as_object()).markers;
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].name, "Norman, Cleveland County");
  EXPECT_NEAR(markers[0].lat, 35.2225668, 1e-6);
  EXPECT_NEAR(markers[0].lon, -97.4394777, 1e-6);
  EXPECT_EQ(markers[0].alert_radius_mi, 20);
}

}  // namespace
