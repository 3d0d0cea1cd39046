// The application record built against a temporary home, as a start of the
// window builds it, without a window: the GPU state is described, not made.

#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/alerts/audio_output.hpp"
#include "app/alerts/sounds.hpp"
#include "app/main/instance.hpp"
#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/app.hpp"
#include "app/state/settings_copy.hpp"
#include "app/state/state_files.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "dezova/features/geo_feature_json.hpp"
#include "dezova/features/radar_sites.hpp"
#include "test-support/client_options.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/mqtt_broker.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/thread_count.hpp"

namespace gustline {
namespace {

using test_support::ScopedEnv;

// A file that is missing or cannot be read gives the empty string, the same as an empty file, so a
// comparison with real text fails rather than throws. Checks that care whether a file is there ask
// the file system instead.
std::string app_state_slurp(const std::filesystem::path& p) {
  return base::read_build_tree_file(p).value_or("");
}

// The parent folders come first, because an output stream creates none. Opening truncates, so
// planting the same path again replaces its text, and the temporary stream is closed at the end of
// its statement, so the text is complete before the next call reads it.
void app_state_plant(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The smallest context that new_app accepts: the GPU state is present, and the hooks for the HTTP
// client and the renderer keep their defaults until a test replaces them.
CreationContext window_context() {
  CreationContext ctx;
  ctx.gpu = GpuState{"test adapter", 8192, {}};
  return ctx;
}

// Members are built in the order written, so the home folder and the environment are in place
// before a test body plants files or calls build. They outlast the body, so a record held in a
// local there is gone before its home is.
class AppConstruction : public ::testing::Test {
 protected:
  test_support::LoopbackOnly loopback;  // the first standing-feed refresh goes nowhere
  test_support::TempHome home;
  // A link left in the environment of whoever runs the tests would move the first pane and break
  // the checks of its site, centre and zoom.
  ScopedEnv no_goto{"GUSTLINE_GOTO", nullptr};
  ScopedEnv no_cpu_wind{"GUSTLINE_CPU_WIND", nullptr};
  std::filesystem::path config() const { return home.config_home() / "gustline" / "config"; }
  std::filesystem::path cache() const { return home.cache_home() / "gustline" / "cache"; }

  // Turns a failed construction into a recorded failure with its message and a null pointer, which
  // is why callers assert the result before using it. The context is moved on, and the default
  // argument makes a new one for each call.
  std::unique_ptr<App> build(CreationContext ctx = window_context()) {
    auto app = new_app(std::move(ctx));
    EXPECT_TRUE(app) << app.error();
    return app ? std::move(*app) : nullptr;
  }
};

TEST_F(AppConstruction, FirstStartSeedsWorkspacesAndWritesTheSettingsOnce) {
  auto app = build();
  ASSERT_TRUE(app);
  ASSERT_EQ(app->settings.workspaces.size(), 3u);
  EXPECT_EQ(app->settings.workspaces[0].name, "Chase");
  EXPECT_EQ(app->settings.workspaces[1].name, "National overview");
  EXPECT_EQ(app->settings.workspaces[2].name, "Analysis");
  EXPECT_EQ(app->settings.workspaces[2].panes.size(), 4u);
  EXPECT_EQ(app->settings.workspaces[2].panes[3].tilt, 3u);
  EXPECT_TRUE(app->settings.seeded_workspaces);
  // Handed to the writer during construction; once written, the copy
  // matches what was written.
  app->settings_saves.wait_idle();
  ASSERT_TRUE(std::filesystem::exists(config() / "settings.json"));
  // The writer works apart from the record, so its answer has to be taken here, after the wait,
  // before saved_settings can equal the live settings.
  take_settings_save_answers(*app, *app, Instant{});
  EXPECT_EQ(app->saved_settings, app->settings);
  // Reads the file back, which shows that the seeded workspaces reached the disk and not only the
  // record.
  EXPECT_EQ(load_settings().workspaces, app->settings.workspaces);

  // A user who deleted every workspace keeps none.
  Settings s = app->settings;
  // The copy still has seeded_workspaces set, and that flag is what tells an emptied list from a
  // first start, where an empty list would be filled again.
  s.workspaces.clear();
  save_settings(s);
  // Releases the first record before the second is built. A plain assignment would build the new
  // one while the old one still lived on the same folders.
  app.reset();
  app = build();
  EXPECT_TRUE(app->settings.workspaces.empty());
  EXPECT_TRUE(app->ui->first_run->open);  // setup_done is false
  // With no workspace to open there is still one pane, so index 0 for the active pane is valid.
  EXPECT_EQ(app->panes.size(), 1u);
  EXPECT_EQ(app->active_pane, 0u);
  EXPECT_TRUE(app->http_client && app->tile_client && app->runtime && app->tile_store);
}

// A fresh profile's map follows its theme: the first pane and the panes of
// the seeded workspaces (as written to the file too) show the light basemap
// under the light theme and the dark one under the dark; a basemap the
// settings name stays, whatever the theme.
TEST_F(AppConstruction, AFreshProfilesPanesFollowTheTheme) {
  const struct {
    const char* what;
    UiTheme theme;
    std::string stored;  // the settings' basemap
    BasemapKind shown;
  } cases[] = {
      {"Light, none named", UiTheme::Light, "", BasemapKind::light},
      {"Dark, none named", UiTheme::Dark, "", BasemapKind::dark},
      {"Light, dark named", UiTheme::Light, "dark", BasemapKind::dark},
      {"Dark, positron named", UiTheme::Dark, "positron", BasemapKind::positron},
  };
  for (const auto& c : cases) {
    // Each round starts without the config folder, so nothing written by the record of the round
    // before is carried over.
    std::filesystem::remove_all(config());
    Settings s = default_settings();
    s.theme = c.theme;
    s.basemap = c.stored;
    save_settings(s);
    auto app = build();
    ASSERT_TRUE(app) << c.what;
    const bool dark = c.theme == UiTheme::Dark;
    // Compared after resolving, because what the pane shows depends on its own basemap and on the
    // theme together.
    EXPECT_EQ(resolve_basemap(app->panes[0].basemap, dark), c.shown) << c.what;
    // The seeded workspaces reach the file through the writer, so loading before it is idle could
    // read the settings saved above, which hold none.
    app->settings_saves.wait_idle();
    const Settings written = load_settings();
    ASSERT_EQ(written.workspaces.size(), 3u) << c.what;
    // A basemap named in the settings applies to the first pane only. In the case "Light, dark
    // named" that pane shows dark, while each seeded pane still resolves to light.
    for (const Workspace& w : written.workspaces)
      for (const PaneSnap& p : w.panes)
        EXPECT_EQ(resolve_basemap(basemap_kind_from_key(p.basemap), dark), dark ? BasemapKind::dark : BasemapKind::light)
            << c.what << ": " << w.name << " holds \"" << p.basemap << "\"";
  }
}

TEST_F(AppConstruction, DamagedSettingsAreSalvagedAndKeptAside) {
  // Valid JSON with one value of the wrong type: 42 is no basemap name. Only that field falls back
  // to its default, and the fields on both sides of it keep what the file says.
  app_state_plant(config() / "settings.json",
                  R"({"default_site": "KFWS", "basemap": 42, "setup_done": true})");
  auto app = build();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->settings.default_site, "KFWS");
  EXPECT_EQ(app->settings.basemap, default_settings().basemap);
  // The first-run window stays closed because setup_done was salvaged as true; with plain defaults
  // it would open.
  EXPECT_FALSE(app->ui->first_run->open);
  EXPECT_EQ(unreadable_settings_copies(config() / "settings.json").size(), 1u);
  ASSERT_TRUE(app->settings_read_notice);
  EXPECT_TRUE(app->settings_read_notice->starts_with("Settings were damaged")) << *app->settings_read_notice;
  // The first pane opens on the default site at zoom 8.
  const auto* site = dezova::find_radar_site("KFWS");
  ASSERT_TRUE(site);
  EXPECT_EQ(app->panes[0].site, "KFWS");
  EXPECT_DOUBLE_EQ(app->panes[0].center_x, mercator_x(site->lon));
  EXPECT_DOUBLE_EQ(app->panes[0].center_y, mercator_y(site->lat));
  EXPECT_EQ(app->panes[0].zoom, 8.0);
}

TEST_F(AppConstruction, FirstPaneView) {
  struct Case {
    const char* name;
    std::optional<StartView> start, last;
    std::string default_site;
    std::optional<std::string> site;
    double x, y, zoom;
  };
  const auto* ktlx = dezova::find_radar_site("KTLX");
  ASSERT_TRUE(ktlx);
  // The order of choice is the start view, then the last view, then the default site at zoom 8. A
  // start view with an unknown site goes straight to the default site, skipping the last view. A
  // last view is taken as it stands, even with y at -0.25 and zoom 30. An unknown default site
  // keeps its name on the pane but gets a fixed centre.
  const Case cases[] = {
      {"start view wins", StartView{"KAMA", 0.25, 0.4, 6.5}, StartView{"KTLX", 0.1, 0.2, 9}, "KTLX", "KAMA",
       0.25, 0.4, 6.5},
      {"unknown start view is not replaced by the last view", StartView{"ZZZZ", 0.25, 0.4, 6.5},
       StartView{"KAMA", 0.1, 0.2, 9}, "KTLX", "KTLX", mercator_x(ktlx->lon), mercator_y(ktlx->lat), 8},
      {"last view used exactly", std::nullopt, StartView{"KAMA", 1.5, -0.25, 30}, "KTLX", "KAMA", 1.5, -0.25,
       30},
      {"unknown default site", std::nullopt, std::nullopt, "NOPE", "NOPE", 0.22977777777777778,
       0.394976519131446, 8},
  };
  for (const auto& c : cases) {
    Settings s = default_settings();
    s.start_view = c.start;
    s.last_view = c.last;
    s.default_site = c.default_site;
    // Marks the workspaces as seeded already, so these starts differ only in the three fields
    // under test.
    s.seeded_workspaces = true;
    save_settings(s);
    auto app = build();
    ASSERT_TRUE(app) << c.name;
    EXPECT_EQ(app->panes[0].site, c.site) << c.name;
    EXPECT_DOUBLE_EQ(app->panes[0].center_x, c.x) << c.name;
    EXPECT_DOUBLE_EQ(app->panes[0].center_y, c.y) << c.name;
    EXPECT_DOUBLE_EQ(app->panes[0].zoom, c.zoom) << c.name;
  }
}

// Passing no alert makes a plain feature such as an outlook, which has neither an expiry nor a
// key.
dezova::GeoFeature app_state_feature(std::string title, std::optional<dezova::AlertInfo> alert) {
  dezova::GeoFeature f;
  f.title = std::move(title);
  f.alert = std::move(alert);
  return f;
}

TEST_F(AppConstruction, AlertSnapshotKeepsWhatIsStillCurrent) {
  // The tick of the system clock differs between platforms; the cast gives one fixed resolution
  // for the expiries and for the comparison at the end.
  const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  auto alert = [](std::string id, std::optional<dezova::UtcTime> expires, std::optional<std::string> vtec) {
    dezova::AlertInfo a;
    a.id = std::move(id);
    a.expires = expires;
    a.vtec = std::move(vtec);
    return a;
  };
  // One feature for each path through the filter: no alert at all, an alert without expiry, one
  // that expires later, and one already past. Only the last is dropped, and the others keep their
  // order.
  const std::vector<dezova::GeoFeature> planted = {
      app_state_feature("outlook", std::nullopt),
      app_state_feature("no expiry", alert("urn:a", std::nullopt, std::nullopt)),
      app_state_feature("future", alert("urn:b", now + std::chrono::hours(1),
                                        "/O.NEW.KOUN.TO.W.0001.250101T0000Z-250101T0100Z/")),
      app_state_feature("expired", alert("urn:c", now - std::chrono::minutes(1), std::nullopt)),
  };
  app_state_plant(cache() / "alerts-last.json", dezova::geo_features_to_json(planted));
  auto app = build();
  ASSERT_TRUE(app);
  ASSERT_EQ(app->alert_features.size(), 3u);
  EXPECT_EQ(app->alert_features[0].title, "outlook");
  EXPECT_EQ(app->alert_features[1].title, "no expiry");
  EXPECT_EQ(app->alert_features[2].title, "future");
  // An alert with a VTEC string is keyed by office, phenomenon, significance, event number and
  // year, so KOUN.TO.W.0001 starting at 250101 becomes KOUN.TO.W.0001.2025. One without VTEC is
  // keyed by its id. The outlook and the expired alert add no key.
  EXPECT_EQ(app->seen_alert_keys.items(), (std::unordered_set<std::string>{"urn:a", "KOUN.TO.W.0001.2025"}));
  // The snapshot is read, never rewritten.
  EXPECT_EQ(app_state_slurp(cache() / "alerts-last.json"), dezova::geo_features_to_json(planted));

  // An expiry equal to now counts as expired.
  EXPECT_TRUE(load_alert_snapshot(now + std::chrono::hours(1)).size() == 2u);
}

TEST_F(AppConstruction, AlertSnapshotIsSavedInTheCacheFolderAndReadBack) {
  dezova::AlertInfo a;
  a.id = "urn:saved";
  a.event = "Flash Flood Warning";
  const std::vector<dezova::GeoFeature> list = {app_state_feature("saved", a),
                                                app_state_feature("outline", std::nullopt)};
  save_alert_snapshot(list);
  EXPECT_EQ(app_state_slurp(cache() / "alerts-last.json"), dezova::geo_features_to_json(list));
  // Neither feature has an expiry, so the time passed in has no effect and the whole list must
  // come back equal.
  EXPECT_EQ(load_alert_snapshot(dezova::UtcTime{}), list);
  // Saving an empty list overwrites the file with an empty array and does not leave the old alerts
  // to be read at the next start.
  save_alert_snapshot({});
  EXPECT_EQ(app_state_slurp(cache() / "alerts-last.json"), "[]");
}

TEST_F(AppConstruction, UnreadableAlertSnapshotIsEmptyWithOneDebugRecord) {
  // Three ways to be unreadable: no text at all, an object where an array is expected, and a valid
  // array followed by more text.
  for (const char* text : {"", "{}", "[] x"}) {
    app_state_plant(cache() / "alerts-last.json", text);
    // Made anew for each text, so the count of one belongs to this text alone.
    test_support::LogCapture log("debug");
    EXPECT_TRUE(load_alert_snapshot(dezova::UtcTime{}).empty()) << text;
    EXPECT_EQ(log.count("alert snapshot unreadable: "), 1u) << text;
  }
  // A valid empty array gives the same empty result but no record, so the log tells a quiet
  // snapshot from a broken one.
  app_state_plant(cache() / "alerts-last.json", "[]");
  test_support::LogCapture log("debug");
  EXPECT_TRUE(load_alert_snapshot(dezova::UtcTime{}).empty());
  EXPECT_EQ(log.count("alert snapshot"), 0u);
}

TEST_F(AppConstruction, CrashReportOfTheLastRunIsReadAndLeftOnDisk) {
  app_state_plant(config() / "last-panic.txt", "Gustline 0.12.0-beta.1 on linux\npanic: boom\n");
  auto app = build();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->crash_report, "Gustline 0.12.0-beta.1 on linux\npanic: boom\n");
  EXPECT_TRUE(std::filesystem::exists(config() / "last-panic.txt"));
  // An empty report file counts as no report, so the field stays unset and does not hold an empty
  // string.
  app_state_plant(config() / "last-panic.txt", "");
  EXPECT_FALSE(build()->crash_report);
}

TEST_F(AppConstruction, StateFilesOfTheLastRun) {
  // The tokens are given here as an array, read by position: refresh token, access token, expiry.
  app_state_plant(config() / "google-tokens.json", R"(["refresh", "access", 0])");
  // The unknown key is ignored and the two missing fields take their defaults, which gives an
  // empty text, 7 and 0.
  app_state_plant(config() / "sync-state.json", R"({"local_hash": 7, "other": [1, 2]})");
  auto app = build();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->cloud.tokens, (Tokens{"refresh", "access", 0}));
  EXPECT_EQ(app->cloud.sync_state, (SyncState{"", 7, 0}));
}

// Tokens need all three fields and a refresh token that is not empty, while every field of the
// sync state may be missing. Both ignore or refuse the same way otherwise: a repeated key spoils
// the whole text.
TEST(StateFiles, TokensAndSyncStateTexts) {
  const std::pair<const char*, std::optional<Tokens>> tokens[] = {
      {R"({"refresh_token":"r","access_token":"a","expires_at":5})", Tokens{"r", "a", 5}},
      {R"({"refresh_token":"r","access_token":"a","expires_at":5,"extra":{}})", Tokens{"r", "a", 5}},
      {R"({"refresh_token":"","access_token":"a","expires_at":5})", std::nullopt},
      {R"({"refresh_token":"r","refresh_token":"s","access_token":"a","expires_at":5})", std::nullopt},
      {R"({"refresh_token":"r","access_token":"a"})", std::nullopt},
      {R"(["r","a",0])", Tokens{"r", "a", 0}},
      {R"(["r","a",0] x)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : tokens) EXPECT_EQ(read_tokens_text(text), want) << text;
  // The hash is an unsigned 64-bit number: its largest value must survive exactly, which a detour
  // through a double would not allow, and -1 is refused. The last sync is signed, so -4 is valid.
  // A short array fills the remaining fields with defaults.
  const std::pair<const char*, std::optional<SyncState>> states[] = {
      {"{}", SyncState{}},
      {R"({"remote_modified":"t","local_hash":18446744073709551615,"last_sync":-4})",
       SyncState{"t", 18446744073709551615ull, -4}},
      {R"(["t", 1])", SyncState{"t", 1, 0}},
      {R"({"last_sync":1,"last_sync":2})", std::nullopt},
      {R"({"local_hash":-1})", std::nullopt},
  };
  for (const auto& [text, want] : states) EXPECT_EQ(read_sync_state_text(text), want) << text;
}

TEST_F(AppConstruction, OverlaySwitchesFromTheSettings) {
  Settings s = default_settings();
  s.seeded_workspaces = true;
  // Three different switches are meant to come on; the lower-case "cells" adds none.
  s.overlays_on = {"Cells", "cells", "Fronts", "LinkCameras"};
  save_settings(s);
  auto app = build();
  ASSERT_TRUE(app);
  // Cells, Fronts and LinkCameras come from the settings. The other four are on although the
  // settings do not name them.
  for (auto k : {OverlayKind::Cells, OverlayKind::Fronts, OverlayKind::LinkCameras, OverlayKind::Alerts,
                 OverlayKind::Mds, OverlayKind::Tracks, OverlayKind::RadarSites})
    EXPECT_TRUE(overlay_on(app->overlays, k)) << static_cast<int>(k);
  EXPECT_FALSE(overlay_on(app->overlays, OverlayKind::Wind));
  // Three named switches and four others make 7, so this also proves that no overlay outside the
  // list above is on.
  EXPECT_EQ(std::count(app->overlays.begin(), app->overlays.end(), true), 7);
}

TEST_F(AppConstruction, DeepLinksOfTheEnvironmentThenTheHandOffFile) {
  ScopedEnv link("GUSTLINE_GOTO", "gustline://goto/KTLX,-97.3,35.3,9,vel,2,srv");
  // The blanks and the line break around the link are tolerated. It ends after the zoom, so it
  // says nothing of product, tilt or storm-relative view.
  app_state_plant(cache() / "goto.txt", "  gustline://goto/KAMA,-101.7,35.2,7 \n");
  auto app = build();
  ASSERT_TRUE(app);
  const Pane& p = app->panes[0];
  EXPECT_EQ(p.site, "KAMA");  // the file's link is applied last
  EXPECT_DOUBLE_EQ(p.center_x, mercator_x(-101.7));
  EXPECT_EQ(p.zoom, 7);
  EXPECT_EQ(p.product, dezova::Moment::Velocity);  // what the first link set and the second left
  EXPECT_EQ(p.tilt, 2u);
  EXPECT_TRUE(p.srv);
  EXPECT_TRUE(p.reload);
  // The hand-off file is used up by the start that reads it, so the next start does not jump there
  // again.
  EXPECT_FALSE(std::filesystem::exists(cache() / "goto.txt"));
  // The variable is read, not cleared.
  EXPECT_STREQ(std::getenv("GUSTLINE_GOTO"), "gustline://goto/KTLX,-97.3,35.3,9,vel,2,srv");
}

TEST_F(AppConstruction, CpuWindSwitch) {
  EXPECT_TRUE(build()->gpu_wind);
  // Being set is what counts, not the value: even an empty variable turns the GPU wind off.
  ScopedEnv empty("GUSTLINE_CPU_WIND", "");
  EXPECT_FALSE(build()->gpu_wind);
}

// Everything a record starts runs on its runtime or on a service it owns:
// the trims, the standing feeds, the MQTT relay and its status poll, a sound.
// Once the record is gone the process has no more threads than before.
TEST_F(AppConstruction, ReleasingTheRecordJoinsEveryThreadItStarted) {
  GUSTLINE_REQUIRE_TOOL(broker_program, "mosquitto");
  (void)broker_program;
  test_support::TempDir dir;
  test_support::MosquittoBroker broker(dir.path(), test_support::free_loopback_port());
  ASSERT_TRUE(broker.running()) << broker.log();
  test_support::DiskAudio disk(dir.path() / "out.raw");
  // The audio layer's first use, before counting: SDL keeps nothing after
  // its device closes, but its one-time set-up is not the record's doing.
  run_alert_sound(PlayRequest{alert_sound::Chime{}, 0.1f});
  // The audio must be idle before the count below; a thread still playing would raise the starting
  // number and could hide one that the record leaves behind.
  ASSERT_TRUE(audio::wait_idle(10'000));

  Settings s = default_settings();
  s.setup_done = true;
  s.mqtt_host = "127.0.0.1";
  s.mqtt_port = broker.port();
  save_settings(s);
  // Gives the cache trim a stored volume to look at.
  app_state_plant(cache() / "volumes" / "KTLX20240520_230000_V06", "volume");

  // Taken after the broker and the audio set-up and before the record, so the difference is what
  // the record starts.
  const std::size_t before = test_support::process_thread_count();
  {
    auto app = build();
    ASSERT_TRUE(app);
    app->feeds.outputs.play_sound(alert_sound::Chime{}, 0.1f);
    // Without this check the final comparison would also pass for a record that never started a
    // thread.
    EXPECT_GT(test_support::process_thread_count(), before);
  }
  EXPECT_EQ(test_support::settle_thread_count(before), before);
}

// The alert machinery's speech uses the program and voice of the settings
// its caller hands it when the text is spoken, not the record's: the output
// holds no record. The stand-in program records its arguments and fails,
// and no system voice is on the search path, so nothing reaches the audio
// output.
TEST_F(AppConstruction, SpeechRunsTheProgramTheSettingsName) {
  test_support::TempDir dir;
  const auto program = dir.path() / "speaker";
  const auto args = dir.path() / "speaker.args";
  // The script writes each argument on its own line, reads its input to the end so that the
  // writing side is not cut off, and exits with 1. It calls cat by its full path because the
  // search path is narrowed below.
  app_state_plant(
      program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\n/bin/cat > /dev/null\nexit 1\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const auto voice = dir.path() / "voice.onnx";
  app_state_plant(voice, "model");
  ScopedEnv no_voices{"PATH", dir.path().c_str()};

  auto app = build();
  ASSERT_TRUE(app);
  // Only this copy names the script. If the speech used the record's own settings, the script
  // would not run and its argument file would stay missing.
  Settings spoken_with = app->settings;
  spoken_with.piper_path = program.string();
  spoken_with.piper_voice = voice.string();
  test_support::LogCapture log;
  app->feeds.outputs.speak(spoken_with, "Tornado warning");
  // The speech runs in the background, so this polls for up to 2000 times 10 ms, or 20 s, and
  // stops as soon as the final failure is logged, after the fallback has failed too.
  for (int i = 0; i < 2000 && !log.has("speech failed"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(log.has("piper failed, falling back: piper exited exit code: 1"))
      << fmt::format("{}", fmt::join(log.lines(), ""));
  // The text to speak is not among the arguments; they hold only the model and the output choice.
  EXPECT_EQ(app_state_slurp(args), "--model\n" + voice.string() + "\n--output_file\n-\n");
}

// Tasks keep clones of the channels' sending ends; once the record is gone
// their sends fail at once instead of queueing for nobody.
TEST_F(AppConstruction, ReleasingTheRecordClosesItsChannels) {
  auto app = build();
  ASSERT_TRUE(app);
  // These handles keep the channels alive past the record, as a running task would, so their state
  // can still be asked after the reset.
  const auto layers = app->layer_results;
  const auto radar = app->radar_messages;
  const auto release = app->release_results;
  EXPECT_FALSE(layers->closed());
  app.reset();
  EXPECT_TRUE(layers->closed());
  EXPECT_TRUE(radar->closed());
  EXPECT_TRUE(release->closed());
}

TEST_F(AppConstruction, FailuresThatLeaveNoWindowAreReportedNotCrashed) {
  // A context left at its defaults has no GPU state, and construction ends with an error text
  // rather than an exception.
  CreationContext no_gpu;
  auto r = new_app(std::move(no_gpu));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no GPU rendering: the window has no OpenGL 3.3 context");

  auto ctx = window_context();
  ctx.make_http_client =
      [](const base::HttpClientOptions&) -> base::Result<std::shared_ptr<base::HttpClient>> {
    return base::fail("TLS backend unavailable");
  };
  r = new_app(std::move(ctx));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "cannot build the HTTP client: TLS backend unavailable");

  // The previous context was moved into new_app, so a new one is made before its hook is set.
  ctx = window_context();
  // The compiler's message must come through whole behind the prefix, since it is the only detail
  // a user can pass on.
  ctx.gpu->build_renderer = []() -> base::Result<std::shared_ptr<MapRenderer>> {
    return base::fail("0:1(10): error: GLSL 3.30 is not supported");
  };
  r = new_app(std::move(ctx));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "cannot build the map renderer: 0:1(10): error: GLSL 3.30 is not supported");

  // The shared client alone falls back to one with all defaults.
  int calls = 0;
  ctx = window_context();
  ctx.make_http_client =
      [&](const base::HttpClientOptions& o) -> base::Result<std::shared_ptr<base::HttpClient>> {
    ++calls;
    // Only the second call fails. The first builds another client, the second is the shared
    // client's own attempt, and the third is its retry, hence the count of 3.
    if (calls == 2) return base::fail("no time-outs here");
    return std::make_shared<base::HttpClient>(o);
  };
  r = new_app(std::move(ctx));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(calls, 3);
  // A default time-out on the client in use shows that the retry dropped the special options.
  EXPECT_EQ((*r)->http_client->options().timeout, base::HttpClientOptions{}.timeout);
}

}  // namespace
}  // namespace gustline
