// The chase track's actions, the weather-radio row and the sharing fields:
// their view models as tables, their bodies driven in the headless harness
// and their outcomes applied on the record (the save dialog answered by the
// test seam, the radio heard through the disk audio driver).

#include "app/frame/menu_rows.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <fstream>
#include <sstream>

#include "app/alerts/audio_output.hpp"
#include "app/alerts/radio.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/widgets/chase_rows.hpp"
#include "base/fs.hpp"
#include "base/http.hpp"
#include "base/runtime.hpp"
#include "test-support/audio_fixtures.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Runs each menu row as a closed loop inside one harness frame: a view or the stored texts go into
// the draw, the draw returns an action, edit or outcome, and an apply function writes that to the
// record or settings, so the next frame shows the result. This helper gives the bodies a fixed
// window at the origin that fits inside the 800 by 400 harness. The pure helpers are checked
// first, without UI. Saving a file and playing a stream finish outside the frame, so those tests
// poll with a time limit. Environment variables and address rewrites are set only around the steps
// that need them.
void menu_rows_window(const std::function<void()>& body) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(700, 300));
  ImGui::Begin("Menu");
  body();
  ImGui::End();
}

TEST(MenuRowViews, RadioPickerByName) {
  const std::vector<NwrStream> streams = {
      {"KEC83", "https://a/1"}, {"", "https://a/empty"}, {"KEC83", "https://a/2"}};
  struct Case {
    const char* pick;
    std::string preview;
    std::vector<bool> selected;
    std::optional<std::size_t> play;
  };
  // The flags stand for the streams in order, and play is the index of the first match. Names are
  // compared with case, so "kec83" selects nothing and has nothing to play, though the preview
  // still shows it.
  const Case cases[] = {
      {"KEC83", "KEC83", {true, false, true}, 0},     // equal names select together, the first plays
      {"", "Pick a relay", {false, true, false}, 1},  // the empty pick matches the unnamed relay
      {"kec83", "kec83", {false, false, false}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    const auto v = radio_row_view(streams, c.pick, false);
    EXPECT_EQ(v.preview, c.preview);
    EXPECT_EQ(v.selected, c.selected);
    EXPECT_EQ(v.play_index, c.play);
  }
  // The empty pick finds a stream only where an unnamed one exists; with no streams there is no
  // index at all.
  EXPECT_EQ(radio_row_view({}, "", false).play_index, std::nullopt);
}

// The cap counts bytes, not characters. In the last case 63 + 2 = 65 passes 64, so the two-byte
// character is dropped whole and the "b" after it goes too, though one byte was free. That "b" is
// a literal of its own because it is a hex digit and would otherwise be read as part of the escape
// before it.
TEST(MenuRowViews, ShareNameCapKeepsWholeCharacters) {
  EXPECT_EQ(cap_utf8_bytes("abc", 64), "abc");
  const std::string long_ascii(70, 'a');
  EXPECT_EQ(cap_utf8_bytes(long_ascii, 64), std::string(64, 'a'));
  // 63 bytes, then a two-byte character that does not fit.
  EXPECT_EQ(cap_utf8_bytes(std::string(63, 'a') + "\xC3\xA9" + "b", 64), std::string(63, 'a'));
  // The row needs both logging switched on and a track with points; the first two lines each take
  // one of these away.
  EXPECT_EQ(chase_track_row_view(true, {}).shown, false);
  EXPECT_EQ(chase_track_row_view(false, ChaseTrack{{{1, 1, 1}}, {}}).shown, false);
  EXPECT_EQ(chase_track_row_view(true, ChaseTrack{{{1, 1, 1}}, {}}).shown, true);
}

struct ChaseRowTest : ::testing::Test {
  test_support::UiHarness ui{800, 400};
  test_support::TempDir dir;
  TestRecord app{{.runtime = RuntimeThreads{1, 1}}};
  void SetUp() override {
    app.settings.chase_log = true;
    app.chase_track.points = {{-97.5, 35.25, 1700000000}, {-97.4, 35.3, 1700000060}};
  }
  // The view is rebuilt from the record on every frame, so a cleared track hides the row at the
  // next draw. The lambda holds this, so it must not outlive the fixture.
  test_support::UiHarness::Draw draw() {
    return [this] {
      menu_rows_window([this] {
        apply_chase_track_action(
            app, app,
            draw_chase_track_actions(chase_track_row_view(app.settings.chase_log, app.chase_track)));
      });
    };
  }
};

TEST_F(ChaseRowTest, MarkSaveAndClear) {
  ui.frame(draw());
  ASSERT_TRUE(ui.click("\xF0\x9F\x93\x8D Mark", draw()));
  ASSERT_TRUE(ui.click("\xF0\x9F\x93\x8D Mark", draw()));
  // A mark stores the index of the newest point, here 1 of the two points 0 and 1, and is named by
  // a running number. Two marks may share one point.
  EXPECT_EQ(app.chase_track.marks, (std::vector<TrackMark>{{1, "Mark 1"}, {1, "Mark 2"}}));

  const auto target = dir.path() / "drive.gpx";
  {
    test_support::ScopedEnv rewrite("GUSTLINE_TEST_REWRITE", "https://unused.example=http://127.0.0.1:9");
    // The wait below stays inside this block, so the dialog's answer remains set until the toast
    // has arrived.
    test_support::ScopedEnv answer("GUSTLINE_TEST_DIALOG_ANSWER", target.c_str());
    ASSERT_TRUE(ui.click("Save GPX\xE2\x80\xA6", draw()));
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          // No frame is drawn during the wait, so the condition itself has to move finished dialog
          // results into the toasts.
          drain_dialog_toasts(app, app);
          return !app.toasts.empty();
        },
        10s));
  }
  EXPECT_EQ(app.toasts.back().text, "Saved to " + target.string());
  EXPECT_EQ(app.toasts.back().kind, ToastKind::Success);
  // The expected text is made from the record now, so the track must not change between the save
  // and this check.
  EXPECT_EQ(base::read_build_tree_file(target).value(), chase_track_to_gpx(app.chase_track));

  // A folder that is not there: the write fails and says so.
  {
    test_support::ScopedEnv rewrite("GUSTLINE_TEST_REWRITE", "https://unused.example=http://127.0.0.1:9");
    test_support::ScopedEnv answer("GUSTLINE_TEST_DIALOG_ANSWER", (dir.path() / "no" / "such.gpx").c_str());
    ASSERT_TRUE(ui.click("Save GPX\xE2\x80\xA6", draw()));
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          drain_dialog_toasts(app, app);
          // The success toast is still in the list, so the wait is for a second one; a check for a
          // non-empty list would pass at once.
          return app.toasts.size() == 2;
        },
        10s));
  }
  EXPECT_TRUE(app.toasts.back().text.starts_with("GPX save failed: ")) << app.toasts.back().text;

  ASSERT_TRUE(ui.click("Clear", draw()));
  // Comparing with a default ChaseTrack shows that the marks went along with the points.
  EXPECT_EQ(app.chase_track, ChaseTrack{});
  EXPECT_FALSE(ui.find("Clear")) << "the row is hidden with an empty track";
}

TEST(ShareFieldsRows, TypedTextsAreStoredAsTyped) {
  test_support::UiHarness ui{800, 400};
  Settings s;
  auto draw = [&] {
    menu_rows_window([&] {
      apply_share_fields_edit(s, draw_share_fields({s.share_name, s.share_relay, s.share_video_url}));
    });
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.find("##share_name") && ui.find("##share_relay") && ui.find("##share_video"));
  EXPECT_EQ(s.share_name, "") << "the hint is not a value";
  // Blanks alone are kept, neither trimmed nor treated as an empty field.
  ASSERT_TRUE(ui.type_text("##share_relay", "   ", draw));
  EXPECT_EQ(s.share_relay, "   ");
  ASSERT_TRUE(ui.type_text("##share_name", std::string(70, 'v'), draw));
  // Of the 70 typed characters the first 64 are stored, the same limit the cap test uses.
  EXPECT_EQ(s.share_name, std::string(64, 'v'));
  ASSERT_TRUE(ui.type_text("##share_video", "https://cam.example/live.m3u8", draw));
  EXPECT_EQ(s.share_video_url, "https://cam.example/live.m3u8");
}

// The settings can hold an ordinary https address, because the test rewrites this prefix to its
// own local server.
const std::string kMenuRadioRelay = "https://relay.example.org";

TEST(RadioRow, PlayThenStopOfALoopbackRelay) {
  const auto mp3_path = test_support::tone_mp3(440, 3.0, 44'100, 2);
  ASSERT_TRUE(mp3_path) << "lame could not make the fixture";
  std::ifstream in(*mp3_path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string mp3 = ss.str();
  test_support::TempDir dir;
  test_support::FixtureServer relay;
  test_support::DiskAudio disk{dir.path() / "radio.raw"};
  // The handler holds mp3 by reference. That works because mp3 is declared before the relay and is
  // therefore destroyed after it.
  relay.route("GET", "/kec83.mp3", [&](const test_support::FixtureRequest&) {
    test_support::FixtureResponse r{200, {{"Content-Type", "audio/mpeg"}}, mp3, 0ms};
    return r;
  });
  // The rewrite holds for the whole process, so it is emptied at the end of the test to keep it
  // from reaching later ones.
  base::set_process_rewrites({{kMenuRadioRelay, relay.base_url()}});
  test_support::UiHarness ui{800, 400};
  TestRecord app;
  // Both relays share a name but only the first path has a route, so the wrong choice would show
  // in the request and in the missing sound.
  app.settings.nwr_streams = {{"KEC83", kMenuRadioRelay + "/kec83.mp3"},
                              {"KEC83", kMenuRadioRelay + "/other.mp3"}};
  app.settings.alert_volume = 1.0f;
  auto draw = [&] {
    menu_rows_window([&] {
      apply_radio_row_outcome(app, app, app,
                              draw_weather_radio_row(radio_row_view(app.settings.nwr_streams, app.radio_pick,
                                                                    app.radio_playing.has_value())));
    });
  };
  ui.frame(draw);
  // With an empty pick neither name matches, so there is no stream to play and the press must not
  // create a radio.
  ASSERT_TRUE(ui.click("\xE2\x96\xB6 Play", draw));
  EXPECT_FALSE(app.weather_radio) << "disabled with no pick";
  ASSERT_TRUE(ui.pick("##nwr_relay", "KEC83", draw));
  EXPECT_EQ(app.radio_pick, "KEC83");
  ASSERT_TRUE(ui.click("\xE2\x96\xB6 Play", draw));
  ASSERT_TRUE(app.weather_radio);
  EXPECT_EQ(app.radio_playing, "KEC83");
  // The stream runs apart from the frames, so its status, the request and the sound are each
  // waited for. The status alone would not show that audio came out.
  ASSERT_TRUE(test_support::wait_until(
      [&] { return std::holds_alternative<nwr_status::Playing>(app.weather_radio->status()); }, 10s));
  ASSERT_TRUE(test_support::wait_until([&] { return relay.request_count() >= 1; }, 10s));
  EXPECT_EQ(relay.requests().at(0).path, "/kec83.mp3") << "the first of the equal names";
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        // The file is read again on each try, as it grows while the radio plays. Of its two
        // channels the first is searched for sound above 0.001, so silence does not count.
        const auto s = test_support::read_disk_audio_channel(disk.file(), 2, 0);
        return test_support::sound_extent(s, 1e-3f).has_value();
      },
      20s))
      << "the tone was heard";
  ASSERT_TRUE(ui.click("\xE2\x8F\xB9 Stop", draw));
  EXPECT_FALSE(app.radio_playing);
  // Stop ends the stream but keeps the radio object, which is why it can still be asked here.
  EXPECT_FALSE(app.weather_radio->running());
  EXPECT_TRUE(ui.find("\xE2\x96\xB6 Play"));
  // The radio is dropped while the rewrite and the local server still exist, so it never outlives
  // what its stream depends on.
  app.weather_radio.reset();
  base::set_process_rewrites({});
}

}  // namespace
}  // namespace gustline
