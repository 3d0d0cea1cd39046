// The frame's pass over finished layer results, on a record built by hand:
// what each kind of result changes, the guards that drop stale results, the
// histories and caches with their bounds, the alert machinery reached on the
// way and the one rebuild of the visible warnings per frame.

#include "app/frame/feed_results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include <cmath>
#include <numbers>

#include "app/tests/test_record.hpp"
#include "base/fs.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
namespace pl = layer_payload;

// Builds the smallest feature the cases need. The title doubles as its marker, since most checks
// compare titles only, and the kind defaults to an outlook even where a case sends it as a
// discussion or a rainfall area.
dezova::GeoFeature feed_pass_feature(std::string title,
                                     dezova::FeatureKind kind = dezova::FeatureKind::Outlook) {
  dezova::GeoFeature f;
  f.kind = kind;
  f.title = std::move(title);
  // The corners are longitude first, then latitude, so rings[0][1] is the south-east corner. The
  // refresh case shifts exactly that one from -96 to -95.5.
  f.rings = {{{-98, 35}, {-96, 35}, {-96, 37}, {-98, 37}}};
  return f;
}

// A tornado warning over (-97.1, 35.0).
dezova::GeoFeature feed_pass_warning(std::string id) {
  auto f = feed_pass_feature("Tornado Warning", dezova::FeatureKind::Warning);
  // A box 0.2 degrees wide that replaces the default square. A marker at -97.1, 35.0 is its
  // centre, which is why the alert case expects the wording "covers".
  f.rings = {{{-97.2, 34.9}, {-97.0, 34.9}, {-97.0, 35.1}, {-97.2, 35.1}}};
  // The alert part has to exist before its fields are written through the arrow below.
  f.alert = dezova::AlertInfo{};
  // The id is the only difference between two warnings built here, and it is also the key the pass
  // remembers a warning by. Two calls with the same id therefore stand for one warning seen twice.
  f.alert->id = std::move(id);
  f.alert->event = "Tornado Warning";
  f.alert->headline = "Tornado Warning for Cleveland County";
  f.alert->area = "Cleveland, OK";
  return f;
}

// The order of the list is kept, so a comparison of titles checks the drawing order as well as the
// contents.
std::vector<std::string> feed_pass_titles(const std::vector<dezova::GeoFeature>& list) {
  std::vector<std::string> out;
  for (const auto& f : list) out.push_back(f.title);
  return out;
}

// The source stays at its default, and the watched-station case depends on that: a reading of KOKC
// built here has to match the card keyed "METAR:KOKC".
dezova::StationObs reading(std::string id, float temperature) {
  dezova::StationObs r;
  r.station_id = std::move(id);
  r.temperature_c = temperature;
  return r;
}

// One level in which only the speed varies, so two profiles are equal exactly when their speeds
// are. The history case uses the speed as a serial number.
std::vector<dezova::level3::VwpLevel> profile(float speed) {
  return {{1, 0, 0, 180, speed, 1}};
}

// Fixture around one hand-built record. Results given to send() wait in the record's queue until
// pass() runs one frame over them, so several sends before a pass() test what happens within a
// single frame. The clock value is fixed, and all passes of a case run at the same instant.
class FeedPass : public ::testing::Test {
 protected:
  // Declared before the record, so it is set up first and torn down last. The alert snapshot that
  // the pass writes is looked up below this home's cache directory.
  test_support::TempHome home;
  // The single pane shows KTLX. The site guards compare results with this pane, so KFWS serves as
  // the other site in the cases below.
  TestRecord app{{.panes = {"KTLX"}}};
  // Well past the zero instant, so a case can also use an earlier time such as now - 5min.
  Instant now = Instant{} + 100h;
  std::vector<std::string> notified, spoken;
  int bells = 0;

  void SetUp() override {
    app.settings.alert_sound = false;
    // The outputs are handed the record's own settings.
    app.feeds.outputs.notify = [this](const Settings& s, const std::string& t, const std::string&, bool) {
      // The addresses are compared, not the values, so handing the outputs an equal copy of the
      // settings would fail here.
      EXPECT_EQ(&s, &app.settings);
      notified.push_back(t);
    };
    app.feeds.outputs.speak = [this](const Settings& s, const std::string& text) {
      EXPECT_EQ(&s, &app.settings);
      spoken.push_back(text);
    };
    app.feeds.outputs.bell = [this] { ++bells; };
  }
  template <class P>
  void send(P payload) {
    // The payload goes in bare, without a request id, which makes it an untracked answer. It is
    // moved because some payloads, such as the wind field, own their data through a unique_ptr and
    // can't be copied. A failed assertion leaves only this helper, not the case that called it.
    ASSERT_TRUE(app.layer_results->send(LayerPayload{std::move(payload)}));
  }
  void pass() { process_alert_feed_results(app, now); }
};

TEST_F(FeedPass, AFrameWithoutResultsChangesNothing) {
  // This copies the pointer, not the list. The comparison after the pass is therefore about
  // identity, and a rebuilt list with equal contents would fail it.
  const auto visible = app.feeds.visible_warnings;
  pass();
  EXPECT_EQ(app.feeds.visible_warnings, visible) << "the visible list is not rebuilt";
}

// Answers carry their request's identity: the answer of a request that a
// newer one of its slot superseded is dropped, whichever arrives first, and
// so is that of a cancelled request; untracked answers and other slots are
// not affected.
TEST_F(FeedPass, LateAnswersOfSupersededOrCancelledRequestsAreDropped) {
  auto& requests = app.layer_requests;
  const LayerSlot discussions = layer_slot_of(layer_request::MesoscaleDiscussions{});
  const LayerSlot day2 = layer_slot_of(layer_request::SpcOutlook{0, 2});
  const auto older = requests.issue(discussions);
  // Issuing on a slot that already has a request in flight is enough to cancel the older one; no
  // call to cancel() is needed. The flag is what a running fetch can look at, while the id is what
  // its answer is judged by.
  const auto newer = requests.issue(discussions);
  EXPECT_TRUE(older.cancelled()) << "a superseded request is told to stop";
  EXPECT_FALSE(newer.cancelled());
  EXPECT_EQ(newer.id.generation, older.id.generation + 1);
  EXPECT_NE(newer.id.id, older.id.id);
  const auto outlook = requests.issue(day2);
  EXPECT_TRUE(requests.in_flight(discussions));

  // The newer answer is queued ahead of the older one on purpose. If results were applied simply
  // in order of arrival, "MD 0101" would come last and replace "MD 0102".
  ASSERT_TRUE(app.layer_results->send(
      LayerAnswer{newer.id, pl::MesoscaleDiscussions{{feed_pass_feature("MD 0102")}}}));
  ASSERT_TRUE(app.layer_results->send(
      LayerAnswer{older.id, pl::MesoscaleDiscussions{{feed_pass_feature("MD 0101")}}}));
  ASSERT_TRUE(
      app.layer_results->send(LayerAnswer{outlook.id, pl::SpcOutlook{{feed_pass_feature("Day 2")}, 2}}));
  pass();
  EXPECT_EQ(feed_pass_titles(app.feeds.discussions.current()), (std::vector<std::string>{"MD 0102"}));
  // Outlook days count from 1 and slots from 0, so day 2 is filed at index 1.
  EXPECT_EQ(feed_pass_titles(app.feeds.outlook_slots[1]), (std::vector<std::string>{"Day 2"}));
  const auto visible_after_first = app.feeds.visible_warnings;
  // An applied answer also ends its request, which leaves nothing in flight in either slot. This
  // is why a repeat of the same id can be told apart and dropped below.
  EXPECT_FALSE(requests.in_flight(discussions));
  EXPECT_FALSE(requests.in_flight(day2));

  // Answered once: a second answer with the same id is no longer wanted.
  ASSERT_TRUE(
      app.layer_results->send(LayerAnswer{newer.id, pl::MesoscaleDiscussions{{feed_pass_feature("again")}}}));
  // The older request first, then a newer one that the user cancels: neither applies.
  const auto first = requests.issue(day2);
  // The two requests are lost in different ways: this call supersedes the first, and the cancel
  // below ends the second. Both answers are then sent, so both kinds of drop are tested in one
  // pass.
  const auto second = requests.issue(day2);
  // The return value says whether there was a request to cancel, so the same call a second time
  // gives false.
  EXPECT_TRUE(requests.cancel(day2));
  EXPECT_TRUE(second.cancelled());
  EXPECT_FALSE(requests.cancel(day2)) << "nothing of the slot is in flight any more";
  ASSERT_TRUE(
      app.layer_results->send(LayerAnswer{first.id, pl::SpcOutlook{{feed_pass_feature("Day 2 old")}, 2}}));
  ASSERT_TRUE(
      app.layer_results->send(LayerAnswer{second.id, pl::SpcOutlook{{feed_pass_feature("Day 2 new")}, 2}}));
  dezova::Spotter unit;
  unit.name = "Unit 12";
  unit.lat = 35.2;
  unit.lon = -97.4;
  send(pl::Spotters{{unit}});  // untracked: applied
  pass();
  EXPECT_EQ(feed_pass_titles(app.feeds.discussions.current()), (std::vector<std::string>{"MD 0102"}));
  EXPECT_EQ(feed_pass_titles(app.feeds.outlook_slots[1]), (std::vector<std::string>{"Day 2"}));
  ASSERT_EQ(app.feeds.spotters.current().size(), 1u) << "the second pass applied the untracked answer";
  EXPECT_EQ(app.feeds.spotters.current()[0].name, "Unit 12");
  EXPECT_EQ(app.feeds.visible_warnings, visible_after_first) << "nothing drawn among the warnings changed";
}

// The visible list's identity keys the overlay mesh and with it every kept
// map picture: a refresh that brings back what is drawn keeps the list, one
// that changes a drawn polygon, or what is switched on, gives a new one.
TEST_F(FeedPass, ARefreshThatChangesNothingDrawnKeepsTheVisibleList) {
  // Discussions reach the visible list only while their layer is on. Without this line the list
  // would stay empty and the identity checks below would have nothing to compare.
  overlay_on(app.overlays, OverlayKind::Mds) = true;
  send(pl::MesoscaleDiscussions{{feed_pass_feature("MD 0101")}});
  pass();
  // Holding the pointer keeps the first list alive, so a later list can't be allocated at the same
  // address and pass for the same one.
  const auto first = app.feeds.visible_warnings;
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);

  // A separately built feature with equal contents. The store takes a new answer here, yet the
  // visible list has to keep its identity, so the decision rests on what is drawn and not on
  // whether something arrived.
  send(pl::MesoscaleDiscussions{{feed_pass_feature("MD 0101")}});
  pass();
  EXPECT_EQ(app.feeds.visible_warnings, first) << "the same discussion again";

  auto moved = feed_pass_feature("MD 0101");
  // Only the geometry differs; title and kind stay the same. A comparison by title would miss this
  // change.
  moved.rings[0][1].first = -95.5;
  send(pl::MesoscaleDiscussions{{moved}});
  pass();
  ASSERT_NE(app.feeds.visible_warnings, first) << "a polygon moved";
  EXPECT_EQ(app.feeds.visible_warnings->at(0).rings, moved.rings);

  const auto before_off = app.feeds.visible_warnings;
  overlay_on(app.overlays, OverlayKind::Mds) = false;
  // Called directly because a pass without results doesn't rebuild the list, so flipping a switch
  // has no effect on it until someone asks for the rebuild.
  collect_visible_warning_features(app);
  ASSERT_NE(app.feeds.visible_warnings, before_off) << "the layer switched off";
  EXPECT_TRUE(app.feeds.visible_warnings->empty());
}

// Later results of a kind win; stale days and other sites are dropped; the
// visible list is rebuilt once, from what the switches show.
TEST_F(FeedPass, GuardsAndReplacementsThenOneRebuild) {
  app.spc_outlook_day = 2;
  app.wssi_day = 3;
  app.ero_day = 1;
  send(pl::MesoscaleDiscussions{{feed_pass_feature("MD 0101")}});
  // A second answer of the same kind in one frame replaces the first instead of adding to it, so
  // only "MD 0102" is left.
  send(pl::MesoscaleDiscussions{{feed_pass_feature("MD 0102")}});
  send(pl::SpcOutlook{{feed_pass_feature("Day 0")}, 0});
  send(pl::SpcOutlook{{feed_pass_feature("Day 4")}, 4});
  send(pl::SpcOutlook{{feed_pass_feature("Day 2 slight")}, 2});
  send(pl::WinterSeverity{{feed_pass_feature("WSSI day 2")}, 2});  // the user has moved on to day 3
  send(pl::ExcessiveRainfall{{feed_pass_feature("ERO day 1")}, 1});
  send(pl::StormCells{"KFWS", {dezova::StormCell{}}});
  send(pl::NearestObservation{"KFWS", std::string("no station")});
  send(pl::NearestObservation{"KTLX", std::string("HTTP 503")});
  // The site rule differs by kind. Cells of KFWS are dropped, but freezing levels of KFWS are kept
  // with their site beside them, so a reader has to compare that site with its own.
  send(pl::FreezingLevels{3900, 6100, "KFWS"});  // asked for before the pane moved to KTLX
  pass();

  const auto& f = app.feeds;
  EXPECT_EQ(feed_pass_titles(f.discussions.current()), (std::vector<std::string>{"MD 0102"}));
  EXPECT_EQ(feed_pass_titles(f.outlook_slots[1]), (std::vector<std::string>{"Day 2 slight"}));
  // Neither the day 0 nor the day 4 answer is filed. Under the day - 1 rule day 0 has no slot, and
  // day 4 would have landed at index 3, which is checked to be empty.
  for (std::size_t day : {0u, 2u, 3u}) EXPECT_TRUE(f.outlook_slots[day].empty()) << day;
  EXPECT_TRUE(f.winter_severity.empty());
  EXPECT_EQ(feed_pass_titles(f.excessive_rainfall), (std::vector<std::string>{"ERO day 1"}));
  EXPECT_FALSE(f.cells.cells_site) << "cells of another site than the pane's are dropped";
  ASSERT_TRUE(f.nearest_observation);
  EXPECT_EQ(f.nearest_observation->site, "KTLX");
  EXPECT_EQ(std::get<std::string>(f.nearest_observation->result), "HTTP 503");
  ASSERT_TRUE(f.freezing_levels);
  EXPECT_EQ(f.freezing_levels->site, "KFWS") << "filed under the site the request named";
  EXPECT_EQ(f.freezing_levels->k253_m, 6100);

  // Keeps the current list alive past the next rebuild. The checks below use it to show that a
  // rebuild makes a new list and leaves the one a reader holds untouched.
  const auto built = f.visible_warnings;
  overlay_on(app.overlays, OverlayKind::Mds) = true;
  EXPECT_EQ(feed_pass_titles(*f.visible_warnings), (std::vector<std::string>{"Day 2 slight", "ERO day 1"}))
      << "built before the discussions were switched on";
  // An empty spotter answer adds nothing to draw. It is sent because a result of some kind has to
  // arrive before the pass looks at the switches again.
  send(pl::Spotters{});
  pass();
  EXPECT_NE(f.visible_warnings, built);
  EXPECT_EQ(feed_pass_titles(*built), (std::vector<std::string>{"Day 2 slight", "ERO day 1"}))
      << "a reader of the previous list keeps it unchanged";
  // The order follows the kind of feature and not the arrival: the discussions were sent before
  // the outlook but are listed between the outlook and the rainfall area.
  EXPECT_EQ(feed_pass_titles(*f.visible_warnings),
            (std::vector<std::string>{"Day 2 slight", "MD 0102", "ERO day 1"}));
}

// The first list only fills the seen set; a new warning near a saved place
// is announced, the list written to the snapshot and stored.
TEST_F(FeedPass, AlertsReachTheWarningStepTheSnapshotAndTheStore) {
  Marker home_place;
  home_place.id = home_place.name = "Home";
  home_place.lat = 35.0;
  home_place.lon = -97.1;
  home_place.home = true;
  // The marker lies inside the polygon of feed_pass_warning(), so any new warning built there
  // concerns it.
  app.settings.markers = {home_place};
  overlay_on(app.overlays, OverlayKind::Alerts) = true;

  send(pl::Alerts{{feed_pass_warning("urn:one")}});
  pass();
  EXPECT_TRUE(notified.empty()) << "the first list primes";
  EXPECT_TRUE(app.seen_alert_keys.contains("urn:one"));
  // An answer carries the full list of current warnings, not only the new ones. "urn:one" is
  // already in the seen set, so only "urn:two" may be announced, which gives one notification and
  // one bell.
  send(pl::Alerts{{feed_pass_warning("urn:one"), feed_pass_warning("urn:two")}});
  pass();
  EXPECT_EQ(notified, (std::vector<std::string>{"⚠ Tornado Warning — Home"}));
  EXPECT_EQ(bells, 1);
  ASSERT_EQ(app.feeds.rules.recent_alerts.size(), 1u);
  EXPECT_EQ(app.feeds.rules.recent_alerts[0].text, "covers Home");
  EXPECT_EQ(app.alert_features.size(), 2u);
  // Both warnings have the same event, area and polygon but different ids. They stay two entries
  // and are not merged.
  EXPECT_EQ(app.feeds.visible_warnings->size(), 2u) << "the overlay mesh is rebuilt from the new list";
  // The file is read straight after the pass, so the snapshot has to be on disk by the time the
  // pass returns.
  const auto snapshot =
      base::read_build_tree_file(home.cache_home() / "gustline" / "cache" / "alerts-last.json");
  ASSERT_TRUE(snapshot);
  EXPECT_NE(snapshot->find("urn:two"), std::string::npos);
}

// The followed cell moves the active pane with it; one placed nowhere does not.
TEST_F(FeedPass, StormCellsOfTheActiveSiteMoveTheFollowedView) {
  dezova::StormCell followed;
  followed.id = "Q7";
  followed.lon = -97.5;
  followed.lat = 35.5;
  app.feeds.cells.tracked = TrackedCell{"KTLX", followed, now - 5min};
  // The id stays "Q7" and only the longitude changes, by 0.1 degrees. The followed cell is found
  // again by its id, and the pane is then centred on the new position.
  auto moved = followed;
  moved.lon = -97.4;
  send(pl::StormCells{"KTLX", {moved}});
  pass();
  EXPECT_EQ(app.feeds.cells.cells_site, "KTLX");
  EXPECT_EQ(app.feeds.cells.cells.size(), 1u);
  // The pane stores its centre as map fractions and not as degrees, so the expected value goes
  // through the same projection.
  const auto want = mercator_fraction(-97.4, 35.5);
  EXPECT_DOUBLE_EQ(app.panes[0].center_x, want[0]);
  EXPECT_DOUBLE_EQ(app.panes[0].center_y, want[1]);
  auto nowhere = moved;
  // The cell is still in the list but has no usable position. Had the NaN reached the pane, the
  // centre would compare unequal to everything, so the check below would catch it.
  nowhere.lon = std::nan("");
  send(pl::StormCells{"KTLX", {nowhere}});
  pass();
  EXPECT_DOUBLE_EQ(app.panes[0].center_x, want[0]);
  // An empty list for the active site means the cell is gone. The toast names Q7, so the follow
  // survived the answer without a position; the count of one shows that answer raised no toast of
  // its own.
  send(pl::StormCells{"KTLX", {}});
  pass();
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].text, "Lost Q7 — follow ended");
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Warning) << "an ended follow is a warning, nothing broke";
}

TEST_F(FeedPass, WindProfileHistory) {
  send(pl::WindProfile{"KFWS", profile(10), std::nullopt});
  pass();
  EXPECT_TRUE(app.feeds.wind_profile.empty()) << "another site's profile is dropped";
  send(pl::WindProfile{"KTLX", profile(10), std::nullopt});
  send(pl::WindProfile{"KTLX", profile(10), std::nullopt});  // equal in every level: not appended
  send(pl::WindProfile{"KTLX", {}, std::nullopt});           // no levels: never appended
  pass();
  EXPECT_EQ(app.feeds.wind_profiles.size(), 1u);
  // The history and the current profile part ways here. The last answer had no levels, so it
  // became the current profile but was not appended, and the history still holds the one entry
  // with speed 10.
  EXPECT_TRUE(app.feeds.wind_profile.empty()) << "the newest profile is the current one";
  // Speeds 11 to 34 make 24 new profiles. With the one already held that is 25 for a history of
  // 24, so speed 10 falls out and 11 becomes the front.
  for (int i = 11; i < 35; ++i) send(pl::WindProfile{"KTLX", profile(static_cast<float>(i)), std::nullopt});
  pass();
  ASSERT_EQ(app.feeds.wind_profiles.size(), 24u);
  EXPECT_EQ(app.feeds.wind_profiles.front().levels, profile(11)) << "the 25th pushed out the oldest";
  EXPECT_EQ(app.feeds.wind_profile, profile(34));
  // The history belongs to one site. Once the pane has moved, the first KFWS profile clears the 24
  // of KTLX instead of joining them.
  app.panes[0].site = "KFWS";
  send(pl::WindProfile{"KFWS", profile(5), std::nullopt});
  pass();
  EXPECT_EQ(app.feeds.wind_profiles.size(), 1u) << "a new site starts its own history";
  EXPECT_EQ(app.feeds.wind_profile_site, "KFWS");
  EXPECT_TRUE(app.feeds.wind_profile_answered);
  EXPECT_FALSE(app.feeds.wind_profile_error);
  // A failed fetch keeps what the page had and says why nothing new came.
  send(pl::WindProfile{"KFWS", {}, "HTTP status 404"});
  pass();
  EXPECT_EQ(app.feeds.wind_profile_error, "HTTP status 404");
  // Compare this with the empty answer for KTLX above: no levels and no error empties the current
  // profile, while no levels with an error leaves it alone.
  EXPECT_EQ(app.feeds.wind_profile, profile(5));
  EXPECT_EQ(app.feeds.wind_profiles.size(), 1u);
  send(pl::WindProfile{"KFWS", profile(6), std::nullopt});
  pass();
  EXPECT_FALSE(app.feeds.wind_profile_error) << "the next good answer clears it";
}

TEST_F(FeedPass, WatchedStationsKeepAtMost720Samples) {
  // A card holds its camera's player, so cards are moved in, never copied.
  for (auto [key, id, temperature, lon] : {std::tuple{"METAR:KOKC", "KOKC", 0.0f, -97.6},
                                            std::tuple{"Mesonet:NRMN", "NRMN", 7.0f, -97.4}}) {
    gustline::WatchedStation card;
    // A card is keyed by source and station id together, because two networks can use the same id.
    card.key = key;
    card.reading = reading(id, temperature);
    card.lon = lon;
    app.feeds.watched_stations.push_back(std::move(card));
  }
  // The field mill value arrives on its own. The pass remembers it and stamps it on the station
  // samples that follow, which is why the newest sample below carries 1.5.
  send(pl::FieldMill{1.5f});
  pass();
  // All 721 answers are handled in one pass, and each adds a sample. The limit of 720 drops only
  // the first, so the front holds temperature 2 and the back 721.
  for (int i = 1; i <= 721; ++i) {
    // A reading with the watched id but another source, placed first in each answer. Matching by
    // id alone would put its -1 into the history.
    auto other = reading("KOKC", -1);
    other.source = dezova::StationSource::Tempest;  // "Tempest:KOKC" is no watched key
    send(pl::Stations{{other, reading("KOKC", static_cast<float>(i))}});
  }
  pass();
  const auto& okc = app.feeds.watched_stations[0];
  ASSERT_EQ(okc.history.size(), 720u);
  EXPECT_EQ(okc.history.front().reading.temperature_c, 2.0f) << "the oldest sample went";
  EXPECT_EQ(okc.history.back().efield_kv_per_m, 1.5f);
  EXPECT_EQ(okc.reading.temperature_c, 721.0f);
  EXPECT_TRUE(app.feeds.watched_stations[1].history.empty()) << "no reading: unchanged";
  EXPECT_EQ(app.feeds.watched_stations[1].reading.temperature_c, 7.0f);
  // The store holds the last answer only, two readings, and not the sum of all 721 answers.
  EXPECT_EQ(app.feeds.station_readings.current().size(), 2u);
}

// Caches and maps that keep what arrived apart from what replaces it.
TEST_F(FeedPass, CachesPicturesSurveysRestrictionsAndPlacefiles) {
  auto& f = app.feeds;
  // The pending values are the keys of the archive requests being waited for. An answer with the
  // matching key is cached under it and clears the wait.
  f.archived_warnings_pending = 7;
  f.storm_reports_pending = 9;
  send(pl::ArchivedWarnings{7, {feed_pass_feature("old warning")}});
  send(pl::StormReports{9, {dezova::StormReport{}}});
  // Without a key the reports are the current ones. They go to the live store and leave the cached
  // entry under key 9 with its single report.
  send(pl::StormReports{std::nullopt, {dezova::StormReport{}, dezova::StormReport{}}});
  for (const auto* key : {"cam:1", "cam:2", "survey:1"}) f.pictures[key] = std::make_shared<RgbaImage>();
  // A new camera list invalidates the pictures kept under "cam:" keys. The survey picture has to
  // survive this answer and the survey answer that follows.
  send(pl::Webcams{});
  dezova::DamageAssessments surveys;
  // The ratings arrive out of order, with one blank and one tie. The expected result is strongest
  // first, unrated last, and equal ratings in order of arrival, so "WEF1" stays ahead of "second
  // EF1".
  for (const auto* ef : {"EF1", "", "EF3", "EF1"}) {
    dezova::DamageTrack t;
    t.efscale = ef;
    t.wfo = std::string("W") + ef;
    surveys.tracks.push_back(t);
  }
  surveys.tracks[3].wfo = "second EF1";
  send(pl::DamageSurveys{surveys});
  send(pl::FlightRestrictions{{{"4/1234", feed_pass_feature("TFR a")}}});
  // Restrictions arrive in parts and are merged by their id, so the second answer adds an entry
  // and keeps the first. The 3 is the number still pending.
  send(pl::FlightRestrictions{{{"4/5678", feed_pass_feature("TFR b")}}, 3});
  f.placefile_layers.push_back({"https://spotters.example/pf.txt", {}, false, {}, {}, {}, false});
  dezova::Placefile placefile;
  placefile.title = "Spotters";
  send(pl::Placefile{"https://spotters.example/pf.txt", placefile});
  send(pl::Placefile{"https://nobody.example/pf.txt", placefile});
  // Created before pass() because the warning is logged while results are applied; send() only
  // queues them.
  test_support::LogCapture log("warn");
  send(pl::PluginFailed{"https://spotters.example/pf.txt", "HTTP 404"});
  pass();

  ASSERT_TRUE(f.archived_warnings.peek(7));
  EXPECT_EQ(feed_pass_titles(*f.archived_warnings.peek(7)), (std::vector<std::string>{"old warning"}));
  EXPECT_FALSE(f.archived_warnings_pending);
  EXPECT_EQ(f.archived_storm_reports.peek(9)->size(), 1u);
  EXPECT_FALSE(f.storm_reports_pending);
  EXPECT_EQ(f.storm_reports.current().size(), 2u);
  EXPECT_EQ(f.pictures.size(), 1u);
  EXPECT_TRUE(f.pictures.contains("survey:1"));
  std::vector<std::string> order;
  for (const auto& t : f.damage.current().tracks) order.push_back(t.wfo);
  EXPECT_EQ(order, (std::vector<std::string>{"WEF3", "WEF1", "second EF1", "W"}));
  ASSERT_EQ(f.flight_restrictions.size(), 2u);
  EXPECT_EQ(f.flight_restrictions.at("4/5678").title, "TFR b");
  EXPECT_EQ(f.tfr_pending, 3u);  // the last answer's count stands
  const auto& layer = f.placefile_layers[0];
  ASSERT_TRUE(layer.payload);
  EXPECT_EQ(layer.payload->title, "Spotters") << "an error keeps the payload";
  EXPECT_EQ(layer.error, "HTTP 404");
  EXPECT_TRUE(layer.loaded);
  EXPECT_EQ(layer.result_at, now);
  EXPECT_EQ(log.count("https://spotters.example/pf.txt: HTTP 404"), 1u);
}

TEST_F(FeedPass, WindFieldOnlyForTheCurrentSelector) {
  const auto wind = [](std::uint8_t level, std::uint8_t hour) {
    // The payload owns its field, so each send needs a newly built one. The two values fill the 2
    // by 1 grid, and all fields built here are equal in content.
    auto field = std::make_unique<dezova::HrrrWindField>();
    field->u.values = {1, 2};
    field->u.nx = 2;
    field->u.ny = 1;
    return pl::HrrrWind{std::move(field), level, hour};
  };
  app.feeds.wind_fetch_started = now;
  send(wind(0, 0));
  pass();
  EXPECT_FALSE(app.wind_field.u) << "the wind layer is off";
  // Any wind answer ends the running fetch, even one whose field is then dropped.
  EXPECT_FALSE(app.feeds.wind_fetch_started);
  // The selector is level and hour, in the order the helper takes them. A field is kept only if
  // both match, so hour 2 is dropped and hour 3 stored.
  app.feeds.hrrr_wind_selector = {0, 3};
  send(wind(0, 2));
  pass();
  EXPECT_FALSE(app.wind_field.u) << "a fetch for another hour";
  send(wind(0, 3));
  pass();
  ASSERT_TRUE(app.wind_field.u);
  EXPECT_EQ(app.wind_field.u->values, (std::vector<float>{1, 2}));
  const auto first = app.wind_field.u;
  send(wind(0, 3));
  pass();
  // Unlike the visible warnings, equal contents don't keep the old object here: each accepted
  // answer gives a new pointer. The copy in first keeps the old one alive, so the addresses can't
  // coincide.
  EXPECT_NE(app.wind_field.u, first) << "every field gets its own texture";
}

// ProbSevere objects reach the rules; a lightning grid raises the alarm for
// a saved place before the grid is stored; a mosaic keeps its sites.
TEST_F(FeedPass, ProbSevereLightningAndMosaic) {
  AlertRule rule;
  rule.id = "ps";
  rule.trigger = rule_trigger::ProbSevere{};
  rule.threshold = 40;
  rule.enabled = true;
  app.settings.alert_rules = {rule};
  auto object = feed_pass_feature("ProbSevere 4512", dezova::FeatureKind::ProbSevere);
  // The probability is read out of this text. 45 is above the rule's threshold of 40, so the rule
  // fires and the detection records 45.0.
  object.detail = "Severe: 45%";
  send(pl::ProbSevere{{object}});

  Marker place;
  place.id = place.name = "Barn";
  place.lat = 35.0;
  place.lon = -97.0;
  app.settings.markers = {place};
  app.settings.lightning_alarm = true;
  // The index operator creates an empty entry, which stands for a layer that is switched on with
  // no grid yet. The check at the end looks for that entry being filled.
  app.grid_overlays[GridOverlayKind::Lightning];
  dezova::ModelGrid strikes;
  // Barn lies in the middle of the bounds, which is the centre cell, index 4. The strikes are in a
  // neighbouring cell and the centre is 0, so the alarm has to come from nearness and not from a
  // strike at the place itself.
  strikes.values = {0, 0, 0, 2, 0, 0, 0, 0, 0};
  strikes.nx = strikes.ny = 3;
  strikes.west = -97.15;
  strikes.east = -96.85;
  strikes.north = 35.15;
  strikes.south = 34.85;
  send(pl::Grid{strikes, static_cast<std::uint8_t>(GridOverlayKind::Lightning)});
  send(pl::Grid{strikes, 200});  // no field of ours

  dezova::RadarMosaic mosaic;
  mosaic.values = {30};
  mosaic.sites = {"KTLX", "KINX"};
  app.grid_overlays[GridOverlayKind::Mosaic];
  send(pl::Level3Mosaic{mosaic});
  pass();

  ASSERT_EQ(app.feeds.rules.recent_detections.size(), 1u);
  EXPECT_EQ(app.feeds.rules.recent_detections[0].detection.value, 45.0);
  EXPECT_EQ(feed_pass_titles(app.feeds.probsevere.current()), (std::vector<std::string>{"ProbSevere 4512"}));
  // One message from the rule and one from the lightning alarm, in the order their results were
  // sent. The strikes were sent twice, so a count of two also shows that the grid of kind 200
  // raised no alarm.
  ASSERT_EQ(notified.size(), 2u);
  EXPECT_EQ(notified[1], "⚡ Lightning near Barn");
  EXPECT_TRUE(app.grid_overlays.at(GridOverlayKind::Lightning));
  EXPECT_TRUE(app.grid_overlays.at(GridOverlayKind::Mosaic));
  EXPECT_EQ(app.feeds.mosaic_sites, (std::vector<std::string>{"KTLX", "KINX"}));
}

// A feed's answer goes whole to its store, where its layer and its other
// readers find the same object: a new answer is a new identity, a frame that
// brings none (or another feed's answer, or this feed's failure) keeps it,
// and a reader that holds the answer it read keeps it unchanged.
TEST_F(FeedPass, EachAnswerIsHandedWholeToItsStore) {
  namespace rq = layer_request;
  using Answer = std::shared_ptr<const void>;
  const auto title = [](const dezova::GeoFeature& f) { return f.title; };
  // One row per feed: answer builds a payload from a marker text, store returns the identity of
  // the stored object and mark reads the marker back. The untyped shared pointer lets rows of
  // different types be compared alike while still sharing the typed pointer's use count.
  struct Case {
    std::string name;
    LayerRequest feed;
    std::function<LayerPayload(std::string)> answer;
    std::function<Answer(const FeedStores&)> store;
    std::function<std::string(const FeedStores&)> mark;
  };
  // Feeds without a handy text field store the length of the marker and rebuild it from that: "xx"
  // becomes pressure 2 and reads back as two x's. Markers for such rows must consist of x's only.
  const std::vector<Case> cases{
      {"fronts", rq::Fronts{},
       [](std::string m) { return pl::Fronts{{.centres = {{.pressure = static_cast<std::int32_t>(m.size())}}}}; },
       [](const FeedStores& f) { return Answer(f.fronts.answer()); },
       [](const FeedStores& f) { return std::string(f.fronts.current().centres.at(0).pressure, 'x'); }},
      {"discussions", rq::MesoscaleDiscussions{},
       [](std::string m) { return pl::MesoscaleDiscussions{{feed_pass_feature(m)}}; },
       [](const FeedStores& f) { return Answer(f.discussions.answer()); },
       [&](const FeedStores& f) { return title(f.discussions.current().at(0)); }},
      {"aviation", rq::AviationHazards{},
       [](std::string m) { return pl::AviationHazards{{feed_pass_feature(m)}}; },
       [](const FeedStores& f) { return Answer(f.aviation_hazards.answer()); },
       [&](const FeedStores& f) { return title(f.aviation_hazards.current().at(0)); }},
      {"probsevere", rq::ProbSevere{},
       [](std::string m) { return pl::ProbSevere{{feed_pass_feature(m)}}; },
       [](const FeedStores& f) { return Answer(f.probsevere.answer()); },
       [&](const FeedStores& f) { return title(f.probsevere.current().at(0)); }},
      {"mping", rq::MpingReports{},
       [](std::string m) { return pl::MpingReports{{{.description = m}}}; },
       [](const FeedStores& f) { return Answer(f.mping.answer()); },
       [](const FeedStores& f) { return f.mping.current().at(0).description; }},
      {"pireps", rq::Pireps{},
       [](std::string m) { return pl::Pireps{{{.aircraft = m}}}; },
       [](const FeedStores& f) { return Answer(f.pireps.answer()); },
       [](const FeedStores& f) { return f.pireps.current().at(0).aircraft; }},
      {"recon", rq::Recon{},
       [](std::string m) { return pl::Recon{{{.mission = m}}}; },
       [](const FeedStores& f) { return Answer(f.recon.answer()); },
       [](const FeedStores& f) { return f.recon.current().at(0).mission; }},
      {"storm reports", rq::StormReports{},
       [](std::string m) { return pl::StormReports{std::nullopt, {{.city = m}}}; },
       [](const FeedStores& f) { return Answer(f.storm_reports.answer()); },
       [](const FeedStores& f) { return f.storm_reports.current().at(0).city; }},
      {"spotters", rq::Spotters{},
       [](std::string m) { return pl::Spotters{{{.name = m}}}; },
       [](const FeedStores& f) { return Answer(f.spotters.answer()); },
       [](const FeedStores& f) { return f.spotters.current().at(0).name; }},
      {"metars", rq::MetarTaf{},
       [](std::string m) { return pl::MetarTaf{{{.station = m}}, {}}; },
       [](const FeedStores& f) { return Answer(f.station_reports.answer()); },
       [](const FeedStores& f) { return f.station_reports.current().reports.at(0).station; }},
      {"webcams", rq::Webcams{},
       [](std::string m) { return pl::Webcams{{{.name = m}}}; },
       [](const FeedStores& f) { return Answer(f.webcams.answer()); },
       [](const FeedStores& f) { return f.webcams.current().at(0).name; }},
      {"wildfires", rq::Wildfires{},
       [](std::string m) { return pl::Wildfires{{.incidents = {{.name = m}}}}; },
       [](const FeedStores& f) { return Answer(f.wildfires.answer()); },
       [](const FeedStores& f) { return f.wildfires.current().incidents.at(0).name; }},
      {"air quality", rq::AirQuality{},
       [](std::string m) { return pl::AirQuality{{{.site_name = m}}}; },
       [](const FeedStores& f) { return Answer(f.air_quality.answer()); },
       [](const FeedStores& f) { return f.air_quality.current().at(0).site_name; }},
      {"stations", rq::Stations{},
       [](std::string m) { return pl::Stations{{reading(m, 20)}}; },
       [](const FeedStores& f) { return Answer(f.station_readings.answer()); },
       [](const FeedStores& f) { return f.station_readings.current().at(0).station_id; }},
      {"electric field", rq::ElectricFieldPage{},
       [](std::string m) { return pl::ElectricFieldPage{{.longitudes = {static_cast<double>(m.size())}}}; },
       [](const FeedStores& f) { return Answer(f.efield_page.answer()); },
       [](const FeedStores& f) { return std::string(static_cast<std::size_t>(f.efield_page.current().longitudes.at(0)), 'x'); }},
      {"traffic cameras", rq::DotCameras{},
       [](std::string m) { return pl::DotCameras{{{.id = m}}}; },
       [](const FeedStores& f) { return Answer(f.dot_cameras.answer()); },
       [](const FeedStores& f) { return f.dot_cameras.current().at(0).id; }},
      {"damage surveys", rq::DamageSurveys{},
       [](std::string m) { return pl::DamageSurveys{{.points = {{.office = m}}}}; },
       [](const FeedStores& f) { return Answer(f.damage.answer()); },
       [](const FeedStores& f) { return f.damage.current().points.at(0).office; }},
      {"river gauges", rq::RiverGauges{},
       [](std::string m) { return pl::RiverGauges{{{.lid = m}}}; },
       [](const FeedStores& f) { return Answer(f.river_gauges.answer()); },
       [](const FeedStores& f) { return f.river_gauges.current().at(0).lid; }},
      {"contours", rq::Contours{},
       [](std::string m) { return pl::Contours{.kind = static_cast<std::uint8_t>(m.size())}; },
       [](const FeedStores& f) { return Answer(f.contours.answer()); },
       [](const FeedStores& f) { return std::string(f.contours.current().kind, 'x'); }},
      {"tropical", rq::Tropical{},
       [](std::string m) { return pl::Tropical{{.storms = {{.id = m}}}}; },
       [](const FeedStores& f) { return Answer(f.tropical.answer()); },
       [](const FeedStores& f) { return f.tropical.current().storms.at(0).id; }},
  };
  // All rows run on the same record, so later feeds are tested with the earlier ones already
  // filled. A row that touched another feed's store would fail that feed's first check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.store(app.feeds)) << "no answer came yet";
    send(c.answer("xx"));
    pass();
    // This copy keeps the old answer alive, so the new one can't reuse its address. It must stay
    // the only copy in the loop, because the last check expects a use count of 1.
    const Answer first = c.store(app.feeds);
    ASSERT_TRUE(first);
    EXPECT_EQ(c.mark(app.feeds), "xx");

    pass();
    send(pl::FieldMill{2.5f});
    pass();
    const auto slot = layer_slot_of(c.feed);
    // The failure needs the id of a request in flight, or it would be dropped as stale and the
    // check would prove nothing. Issuing only registers the request; the test answers it itself.
    const auto failing = app.layer_requests.issue(slot);
    ASSERT_TRUE(app.layer_results->send(LayerAnswer{failing.id, pl::LayerFailed{c.name, "refused"}}));
    pass();
    EXPECT_EQ(c.store(app.feeds), first) << "no answer of its own: the same answer, the same identity";

    send(c.answer("xxx"));
    pass();
    EXPECT_NE(c.store(app.feeds), first) << "a new answer is a new identity";
    EXPECT_EQ(c.mark(app.feeds), "xxx");
    // The store let the first answer go: the reader that held it is its last.
    EXPECT_EQ(first.use_count(), 1);
  }
}

}  // namespace
}  // namespace gustline
