// Saved places on screen: the marker list's ranges, its removal and home
// rules, the "Marker" popover's buttons and the list's "Browse…" handing its
// pick to the slot, in the headless harness on the record.

#include <gtest/gtest.h>

#include <imgui.h>

#include <limits>

#include "app/frame/action_host.hpp"
#include "app/ui/place_windows/place_windows_apply.hpp"
#include "app/frame/panel_phase.hpp"
#include "app/frame/picked_files.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "base/runtime.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/client_options.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Checks the marker rules on plain vectors and then works the place windows by finding, clicking
// and typing on their labels in a headless harness. In the harness tests every frame builds a view
// from the record, draws it to get an outcome and applies that outcome to the same record, so an
// edit can be read in app.settings after a click. The selection and open flags in
// app.ui->place_windows decide what is drawn, so a test sets them before its frame. The file
// dialog and the address search finish off the frame, so their tests set up app.runtime first and
// poll with a time limit.
Marker place_windows_marker(std::string name, std::string video = "") {
  Marker m;
  // The id must be built before the next line moves name away; after the move its text is
  // unspecified.
  m.id = name + "-id";
  m.name = std::move(name);
  m.lat = 35.1234;
  m.lon = -97.5;
  m.video_url = std::move(video);
  return m;
}

TEST(MarkerList, RangesRemovalAndHome) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double lat, lon, radius;
    double lat_after, lon_after, radius_after;
  };
  // Out-of-range longitudes stop at the edge and do not wrap: 181 becomes 180, not -179. A NaN
  // becomes 0 in all three fields; one that survived would fail EXPECT_EQ, since NaN equals
  // nothing.
  const Case cases[] = {{123, -200, 250, 90, -180, 200},
                        {-91, 181, -1, -90, 180, 0},
                        {35.5, -97.25, 2.6, 35.5, -97.25, 2.6},
                        {nan, nan, nan, 0, 0, 0}};
  for (const auto& c : cases) {
    Marker m;
    m.lat = c.lat, m.lon = c.lon, m.alert_radius_mi = c.radius;
    const auto k = clamp_marker(m);
    EXPECT_EQ(k.lat, c.lat_after);
    EXPECT_EQ(k.lon, c.lon_after);
    EXPECT_EQ(k.alert_radius_mi, c.radius_after);
  }
  std::vector<Marker> markers = {place_windows_marker("A"), place_windows_marker("B"), place_windows_marker("C")};
  // Two homes to begin with, so the test can see that choosing one clears the other.
  markers[0].home = markers[2].home = true;
  MarkerListOutcome o;
  // The removal must run before the home choice: A, B, C without index 1 is A, C, and index 1 then
  // means C. In the other order B would become home and vanish, leaving no home at all.
  o.removal = 1;
  o.home_choice = 1;  // the list as the removal left it: C
  // The blank marker goes in last, when two are left, hence the number 3 in its name.
  o.add_blank = true;
  apply_marker_list_outcome(markers, o, "0123abcd");
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[1].name, "C");
  EXPECT_FALSE(markers[0].home);
  EXPECT_TRUE(markers[1].home);
  EXPECT_EQ(markers[2].name, "Marker 3") << "named by the count, a name taken or not";
  EXPECT_EQ(markers[2].id, "0123abcd");
  EXPECT_EQ(markers[2].alert_radius_mi, 20.0);
  // An index above the removed one moves down by one, the removed one itself becomes nullopt and a
  // lower one stays, so a kept selection still means the same marker.
  EXPECT_EQ(marker_index_after_removal(2, 1), 1u);
  EXPECT_EQ(marker_index_after_removal(1, 1), std::nullopt);
  EXPECT_EQ(marker_index_after_removal(0, 1), 0u);
}

// The view draws only popovers whose index still fits, and the naming card
// only while a zone waits, with what was typed so far.
TEST(PlaceWindowsView, PopoversOfIndicesThatFitAndTheCardOfAWaitingZone) {
  TestRecord app;
  app.settings.markers = {place_windows_marker("A"), place_windows_marker("B")};
  app.settings.alert_polygons = {AlertPolygon{"Home", {{-97, 35}, {-96, 35}, {-96, 36}}}};
  struct Case {
    std::optional<std::size_t> marker, zone;
    std::optional<std::size_t> shown_marker, shown_zone;
  };
  // With two markers and one zone, 1 and 0 are the last indices that fit, while 2 and 1 are each
  // one past the end and must come out as nullopt.
  for (const Case c : {Case{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, Case{1, 0, 1, 0},
                       Case{2, 1, std::nullopt, std::nullopt}}) {
    app.ui->place_windows->selected_marker = c.marker;
    app.ui->place_windows->selected_zone = c.zone;
    const PlaceWindowsView view = place_windows_view(app, app, app);
    EXPECT_EQ(view.marker, c.shown_marker);
    EXPECT_EQ(view.zone, c.shown_zone);
    // This compares addresses: the view points at the record's own list and holds no copy of it.
    EXPECT_EQ(view.markers, &app.settings.markers);
  }
  EXPECT_FALSE(zone_name_card_view(app.ui->place_windows)) << "no zone waits";
  app.ui->place_windows->pending_zone = PendingZone{{{-97, 35}, {-96, 35}, {-96, 36}, {-97, 36}}, "Barn"};
  // The card carries the number of corners, four here, along with the typed name.
  EXPECT_EQ(zone_name_card_view(app.ui->place_windows), (ZoneNameCardView{4, "Barn"}));
}

struct PlaceWindowsTest : ::testing::Test {
  // Declared before ui, so it is in force before the harness is built and until after the harness
  // is destroyed.
  test_support::UiMotionOff still;
  test_support::UiHarness ui{1200, 800};
  TestRecord app;
  // The windows' two rows as the frame runs them.
  test_support::UiHarness::Draw draw = [this] {
    const PlaceWindowsOutcome out = draw_place_windows_body(*app.ui, place_windows_view(app, app, app));
    FrameActionHost host(app);
    // Applied only once drawing has finished, so the change to the list shows in the next frame,
    // not in the one that caused it.
    apply_place_windows_outcome(app, app, app, out, host);
  };
};

TEST_F(PlaceWindowsTest, MarkerPopoverButtons) {
  // A stored link with "%" in it: its tooltip is drawn as it stands, never read as a format.
  app.settings.markers = {place_windows_marker("Spaces", "   "),
                          place_windows_marker("Cam", " https://cam/x%20%n%s%s ")};
  app.ui->place_windows->selected_marker = 0;
  ui.frame(draw);
  ASSERT_TRUE(ui.find(kMarkerTitle, "\xE2\x9C\x96 Remove"));
  EXPECT_FALSE(ui.find("\xE2\x96\xB6 Watch")) << "a link of spaces only";
  app.ui->place_windows->selected_marker = 1;
  ui.frame(draw);
  const auto watch = ui.find("\xE2\x96\xB6 Watch");
  ASSERT_TRUE(watch);
  // The middle of the button's rectangle, so the pointer surely rests on it.
  ui.mouse_to((watch->min_x + watch->max_x) / 2, (watch->min_y + watch->max_y) / 2);
  for (int i = 0; i < 3; ++i) ui.frame(draw);  // the tooltip shows after the hover delay
  ASSERT_TRUE(ui.click("All markers\xE2\x80\xA6", draw));
  EXPECT_TRUE(app.ui->place_windows->markers_open);
  app.ui->place_windows->markers_open = false;  // the list would lie over the popover
  ui.frame(draw);
  ASSERT_TRUE(ui.click("\xE2\x9C\x96 Remove", draw));
  // The selected marker, index 1, is the one that went; "Spaces" at index 0 stays.
  ASSERT_EQ(app.settings.markers.size(), 1u);
  EXPECT_EQ(app.settings.markers[0].name, "Spaces");
  EXPECT_FALSE(app.ui->place_windows->selected_marker) << "removing closes the popover";
  // "▶ Watch" of a direct stream plays it in the video window, under the
  // marker's name and with the link trimmed.
  app.camera_options.backoff_second = 20ms;
  // One marker is left after the removal, so this one lands at index 1, which the next line
  // selects.
  app.settings.markers.push_back(place_windows_marker("Porch", "  http://127.0.0.1:9/porch.mjpg \t"));
  app.ui->place_windows->selected_marker = 1;
  ui.frame(draw);
  ASSERT_TRUE(ui.click("\xE2\x96\xB6 Watch", draw));
  ASSERT_TRUE(app.video_window);
  EXPECT_EQ(app.video_window->name, "Porch");
  EXPECT_EQ(app.video_window->url, "http://127.0.0.1:9/porch.mjpg");
  EXPECT_EQ(app.ui->place_windows->selected_marker, 1u) << "watching keeps the popover";
  app.video_window.reset();
}

TEST_F(PlaceWindowsTest, ListEditsAndBrowseGoesThroughTheSlot) {
  test_support::TempHome home;
  app.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{1, 1});
  app.settings.markers = {place_windows_marker("A"), place_windows_marker("B")};
  app.ui->place_windows->markers_open = true;
  ui.frame(draw);
  ASSERT_TRUE(ui.type_text("##marker_name1", "Barn", draw));
  // Typing adds to the text already in the field: "B" and then "Barn".
  EXPECT_EQ(app.settings.markers[1].name, "BBarn");
  ASSERT_TRUE(ui.click("##marker_home1", draw));
  EXPECT_TRUE(app.settings.markers[1].home);
  EXPECT_FALSE(app.settings.markers[0].home);
  ASSERT_TRUE(ui.click("\xE2\x9E\x95 Add blank marker", draw));
  EXPECT_EQ(app.settings.markers.back().name, "Marker 3");
  // "Browse…" never waits on the frame: the seam answers off it, into the slot.
  const auto icon = home.root() / "van.png";
  {
    test_support::ScopedEnv rewrite("GUSTLINE_TEST_REWRITE", "https://unused.example=http://127.0.0.1:9");
    // Both variables must outlast the wait below, not just the click, because the answer is
    // fetched off the frame. No van.png is written; only its path travels.
    test_support::ScopedEnv answer("GUSTLINE_TEST_DIALOG_ANSWER", icon.c_str());
    ASSERT_TRUE(ui.click("Browse\xE2\x80\xA6##marker_icon1", draw));
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          // An empty slot means the answer is still on its way, so the poll goes on.
          const auto taken = take_global_picked_file();
          if (!taken) return false;
          EXPECT_EQ(taken->kind, PickKind::MarkerIcon);
          // The context is the row's index as text, the same 1 as in "##marker_icon1"; it tells
          // which marker the pick is for.
          EXPECT_EQ(taken->context, "1");
          EXPECT_EQ(taken->path, icon);
          return true;
        },
        10s));
  }
  ASSERT_TRUE(ui.click("\xE2\x9C\x96##marker_remove0", draw));
  // A, BBarn and Marker 3 less the first leaves two.
  EXPECT_EQ(app.settings.markers.size(), 2u);
  // app belongs to the fixture and outlives this body's locals, so the runtime is ended here while
  // the temporary home still exists.
  app.runtime.reset();
}

TEST_F(PlaceWindowsTest, AddByAddressSearchesOnceAndSavesTheMarker) {
  test_support::TempHome home;
  test_support::FixtureServer server;
  const std::string place = test_support::source_fixture("dezova/tests/fixtures/places/search-norman.json");
  server.route("GET", "/search", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, place};
  });
  app.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{1, 1});
  // Requests to the place search's address are sent to the local server instead, which answers
  // with the fixture and keeps a record of what was asked.
  app.http_client = std::make_shared<base::HttpClient>(
      test_support::rewritten_client_options({{std::string(dezova::service::kPlaceSearch), server.base_url()}}));
  app.panes = {new_pane("KTLX", 0.25, 0.37, 6)};
  app.ui->place_windows->markers_open = true;
  auto& ps = app.place_search;
  ui.frame(draw);
  ASSERT_TRUE(ui.find(kMarkersTitle, "Add by address"));
  // An address of only white space asks for nothing, by button or by Enter.
  ASSERT_TRUE(ui.type_text("##marker_address", "   ", draw));
  EXPECT_EQ(ps.marker_address, "   ");
  ui.press_key(ImGuiKey_Enter, draw);
  ASSERT_TRUE(ui.click("\xF0\x9F\x94\x8D Search##marker_address_search", draw));
  EXPECT_FALSE(ps.marker_search_busy);
  EXPECT_TRUE(ps.marker_status.empty());
  // Set directly, not typed, so that the field does not gain the focus.
  ps.marker_address = " Norman ";
  ui.frame(draw);
  ui.press_key(ImGuiKey_Enter, draw);  // the field is not focused: Enter is not its own
  EXPECT_FALSE(ps.marker_search_busy);
  ASSERT_TRUE(ui.click("\xF0\x9F\x94\x8D Search##marker_address_search", draw));
  // Busy already after the click: the search is marked as running before any result is drained.
  EXPECT_TRUE(ps.marker_search_busy);
  EXPECT_EQ(ps.marker_status, "Searching\xE2\x80\xA6");
  EXPECT_TRUE(ui.find(kMarkersTitle, "Searching\xE2\x80\xA6"));
  // While it runs the button is disabled: a second press starts nothing.
  ASSERT_TRUE(ui.click("Searching\xE2\x80\xA6##marker_address_search", draw));
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        // The draw function does not fetch results, so the test must drain them itself; without
        // this call the busy flag would stay up until the time limit.
        drain_place_search(app, Instant{});
        ui.frame(draw);
        return !ps.marker_search_busy;
      },
      60s));
  // One request in all shows that the blank address, the Enter outside the field and the second
  // press sent nothing.
  ASSERT_EQ(server.requests().size(), 1u);
  // " Norman " was trimmed before it was put into the query.
  EXPECT_EQ(server.requests()[0].query, "q=Norman&format=json&limit=1");
  ASSERT_EQ(app.settings.markers.size(), 1u);
  EXPECT_EQ(app.settings.markers[0].name, "Norman, Cleveland County");
  EXPECT_NEAR(app.settings.markers[0].lat, 35.2225668, 1e-9);
  EXPECT_TRUE(ps.marker_address.empty());
  EXPECT_TRUE(ui.find(kMarkersTitle, "Added \"Norman, Cleveland County\""));
  EXPECT_TRUE(ui.find("\xF0\x9F\x94\x8D Search##marker_address_search")) << "the button is back";
  // Enter in the field asks as the button does.
  ASSERT_TRUE(ui.type_text("##marker_address", "Moore", draw));
  ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_TRUE(ps.marker_search_busy);
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        drain_place_search(app, Instant{});
        return !ps.marker_search_busy;
      },
      60s));
  // The server gives the same place for any address, so the query is what proves that "Moore" was
  // asked for.
  EXPECT_EQ(server.requests().back().query, "q=Moore&format=json&limit=1");
  // The route's handler refers to the local place text, and the server is a local too, so the
  // runtime is ended before either goes.
  app.runtime.reset();
}

}  // namespace
}  // namespace gustline
