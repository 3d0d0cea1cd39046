// The Alerts page: the stock-voice fill-in, the page clicked and typed in the
// headless harness (sounds, ranges of the number fields, relays, the voice
// row), and the frame's side of its outcome and of the Hotkeys capture.

#include "app/ui/settings_window/alerts_page.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <fstream>

#include "app/alerts/sounds.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/pane/pane.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tasks/voice_download.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui/settings_drawn.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/ui/settings_window/settings_window_apply.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/disk_audio.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(AlertsPage, StockVoiceFillsOnlyAnEmptyField) {
  test_support::TempDir dir;
  const fs::path model = dir.path() / "voices" / "en_US-lessac-medium.onnx";
  struct Case {
    const char* what;
    std::string typed;
    bool file_there;
    bool data_folder;
    std::string after;
  };
  const Case cases[] = {
      {"no file yet", "", false, true, ""},
      {"the file is there", "", true, true, model.string()},
      {"a typed path stays", "/opt/voice.onnx", true, true, "/opt/voice.onnx"},
      {"no data folder", "", true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.path() / "voices");
    if (c.file_there) {
      fs::create_directories(model.parent_path());
      std::ofstream(model) << "onnx";
    }
    Settings s = default_settings();
    s.piper_voice = c.typed;
    const bool filled =
        fill_default_voice(s, present_voice_model(c.data_folder ? std::optional(model) : std::nullopt));
    EXPECT_EQ(s.piper_voice, c.after);
    EXPECT_EQ(filled, c.typed.empty() && !c.after.empty());
  }
  EXPECT_EQ(push_service_host(), "ntfy.sh");
}

// The page in a window tall enough to hold it whole.
struct AlertsPageRig {
  test_support::UiHarness ui{900, 2600};
  SettingsWindowState state;
  Settings s = default_settings();
  AlertsPageOutcome seen;  // what the frames since the last clear asked for
  AlertsPageRig() { state.page = SettingsPage::Alerts; }
  test_support::UiHarness::Draw drawer() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(380, 2580));
      ImGui::Begin("Settings");
      const auto out = draw_settings_and_apply(state, s).alerts;
      ImGui::End();
      if (out.preview) {
        seen.preview = out.preview;
        seen.preview_volume = out.preview_volume;
      }
      if (out.pick_sound_for) seen.pick_sound_for = out.pick_sound_for;
      seen.download_voice |= out.download_voice;
    };
  }
};

TEST(AlertsPage, SwitchesAndSounds) {
  AlertsPageRig rig;
  const auto draw = rig.drawer();
  rig.ui.frame(draw);
  const Settings defaults = default_settings();

  // Muting leaves the sound switch as it was.
  ASSERT_TRUE(rig.ui.click("Mute all alert audio", draw));
  EXPECT_TRUE(rig.s.mute_alerts);
  EXPECT_TRUE(rig.s.alert_sound);

  ASSERT_TRUE(rig.ui.pick("##sound TDS", "Siren", draw));
  EXPECT_EQ(rig.s.tds_sound, AlertSound{alert_sound::Siren{}});
  for (const auto& row : kAlertSoundRows) {
    if (row.label == "TDS") continue;
    EXPECT_EQ(rig.s.*row.key, defaults.*row.key) << row.label;
  }

  // "Custom…" asks for a file under the row's caption and changes nothing yet.
  ASSERT_TRUE(rig.ui.pick("##sound Warning", "Custom\u2026", draw));
  EXPECT_EQ(rig.seen.pick_sound_for, "Warning");
  EXPECT_EQ(rig.s.warn_sound, defaults.warn_sound);

  // A built-in choice after a custom file drops the path.
  rig.s.rotation_sound = alert_sound::Custom{"/home/me/klaxon.wav"};
  ASSERT_TRUE(rig.ui.pick("##sound Rotation", "Ding", draw));
  EXPECT_EQ(rig.s.rotation_sound, AlertSound{alert_sound::Ding{}});

  // Preview hands the row's sound and the volume to the frame.
  rig.s.alert_volume = 0.65f;
  ASSERT_TRUE(rig.ui.click("Preview Emergency", draw));
  ASSERT_TRUE(rig.seen.preview);
  EXPECT_EQ(*rig.seen.preview, AlertSound{alert_sound::Eas{}});
  EXPECT_FLOAT_EQ(rig.seen.preview_volume, 0.65f);

  ASSERT_TRUE(rig.ui.click("Escalated only alerts", draw));
  EXPECT_EQ(rig.s.alert_min_escalation, 2u);
  ASSERT_TRUE(rig.ui.click("Considerable and up", draw));
  EXPECT_EQ(rig.s.alert_min_escalation, 1u);
}

TEST(AlertsPage, NumberFieldsStayInTheirRanges) {
  AlertsPageRig rig;
  const auto draw = rig.drawer();
  rig.ui.frame(draw);

  // Quiet hours off: the hours are greyed and take nothing typed.
  ASSERT_TRUE(rig.ui.double_click("##quiet_start", draw));
  ImGui::GetIO().AddInputCharactersUTF8("3");
  rig.ui.frame(draw);
  rig.ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_EQ(rig.s.quiet_start_hour, 22u);
  ASSERT_TRUE(rig.ui.click("Quiet hours", draw));
  ASSERT_TRUE(rig.s.quiet_hours);

  struct Case {
    const char* field;
    const char* typed;
    std::uint64_t Settings::*u64 = nullptr;
    std::uint32_t Settings::*u32 = nullptr;
    std::uint16_t Settings::*u16 = nullptr;
    std::uint64_t expected = 0;
  };
  const Case cases[] = {
      {"##quiet_start", "3", nullptr, &Settings::quiet_start_hour, nullptr, 3},
      {"##quiet_end", "99", nullptr, &Settings::quiet_end_hour, nullptr, 23},
      {"##mqtt_port", "0", nullptr, nullptr, &Settings::mqtt_port, 1},
      {"##mqtt_port", "70000", nullptr, nullptr, &Settings::mqtt_port, 65535},
      {"##rollup_threshold", "80", &Settings::alert_rollup_threshold, nullptr, nullptr, 50},
      {"##rollup_threshold", "0", &Settings::alert_rollup_threshold, nullptr, nullptr, 0},
      {"##rollup_window", "0", &Settings::alert_rollup_window_min, nullptr, nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // A double click turns the drag into a text field, its text selected.
    ASSERT_TRUE(rig.ui.double_click(c.field, draw));
    ImGui::GetIO().AddInputCharactersUTF8(c.typed);
    rig.ui.frame(draw);
    rig.ui.press_key(ImGuiKey_Enter, draw);
    const std::uint64_t got = c.u64 ? rig.s.*c.u64 : c.u32 ? rig.s.*c.u32 : rig.s.*c.u16;
    EXPECT_EQ(got, c.expected);
  }
}

TEST(AlertsPage, RelaysAndTextFields) {
  AlertsPageRig rig;
  const auto draw = rig.drawer();
  rig.ui.frame(draw);
  // An empty list: the heading, the hint and the button only.
  EXPECT_TRUE(rig.ui.find("Weather radio relays"));
  EXPECT_FALSE(rig.ui.find("Remove relay 0"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.ui.click("Add relay", draw));
  ASSERT_EQ(rig.s.nwr_streams.size(), 3u);
  for (const auto& r : rig.s.nwr_streams) EXPECT_EQ(r, NwrStream{});
  ASSERT_TRUE(rig.ui.type_text("##relay name 1", "KEC55 Norman", draw));
  ASSERT_TRUE(rig.ui.type_text("##relay url 2", "https://relay.example/kec83.mp3", draw));
  ASSERT_TRUE(rig.ui.click("Remove relay 0", draw));
  ASSERT_EQ(rig.s.nwr_streams.size(), 2u);
  EXPECT_EQ(rig.s.nwr_streams[0].name, "KEC55 Norman");
  EXPECT_EQ(rig.s.nwr_streams[1].url, "https://relay.example/kec83.mp3");

  // Secrets are typed like any text and kept as typed.
  ASSERT_TRUE(rig.ui.type_text("##discord_webhook", "https://discord.com/api/webhooks/1/abc", draw));
  EXPECT_EQ(rig.s.discord_webhook, "https://discord.com/api/webhooks/1/abc");
  ASSERT_TRUE(rig.ui.type_text("##mqtt_pass", "hunter2", draw));
  EXPECT_EQ(rig.s.mqtt_pass, "hunter2");
  // The program path keeps its spaces; speech trims them when it speaks.
  ASSERT_TRUE(rig.ui.type_text("##piper_path", " /usr/bin/piper ", draw));
  EXPECT_EQ(rig.s.piper_path, " /usr/bin/piper ");
}

TEST(AlertsPage, VoiceDownloadRow) {
  AlertsPageRig rig;
  const auto draw = rig.drawer();
  set_status_line(std::string());
  rig.ui.frame(draw);
  ASSERT_TRUE(rig.ui.click("Download a voice", draw));
  ASSERT_TRUE(rig.seen.download_voice);

  // The frame takes the request: the status line says work is under way and
  // the button goes while it is.
  TestRecord app;
  apply_alerts_page_outcome(app, app, rig.seen);
  EXPECT_TRUE(app.ui->voice_download_requested);
  const auto line = status_line();
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->busy);
  EXPECT_EQ(line->text, "starting\u2026");
  rig.ui.frame(draw);
  EXPECT_FALSE(rig.ui.find("Download a voice"));
  EXPECT_TRUE(rig.ui.find("starting\u2026"));

  // A failure ends the work: the button is back beside the message, drawn as
  // text (a path with a percent sign is no format).
  set_status_line("could not create /data/100%s/voices: denied");
  rig.ui.frame(draw);
  EXPECT_TRUE(rig.ui.find("Download a voice"));
  EXPECT_TRUE(rig.ui.find("could not create /data/100%s/voices: denied"));
  // A voice set: no button, only the status.
  rig.s.piper_voice = "/opt/v.onnx";
  rig.ui.frame(draw);
  EXPECT_FALSE(rig.ui.find("Download a voice"));
  EXPECT_TRUE(rig.ui.find("could not create /data/100%s/voices: denied"));
  set_status_line(std::string());
}

TEST(AlertsPage, PreviewPlaysOnTheAudioDevice) {
  test_support::TempDir dir;
  test_support::DiskAudio disk{dir.path() / "preview.raw"};
  TestRecord app({.runtime = RuntimeThreads{1, 1}});
  AlertsPageOutcome out;
  out.preview = alert_sound::Ding{};
  out.preview_volume = 0.5f;
  apply_alerts_page_outcome(app, app, out);
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        std::error_code ec;
        return fs::file_size(disk.file(), ec) > 0 && !ec;
      },
      60s));
  app.runtime->shutdown();
}

TEST(SettingsWindowPhase, APendingCaptureRestsTheKeyMatcherUntilTheWindowCloses) {
  test_support::UiHarness ui;
  test_support::UiMotionOff still;
  TestRecord app({.panes = {"KLOT"}});
  RecordingActionHost host;
  app.ui->settings_window->open = true;
  app.ui->settings_window->page = SettingsPage::Hotkeys;
  const auto draw = [&] {
    // The window's work, draw and apply rows as the frame runs them.
    auto voice = settings_window_work(app.ui->settings_window, settings_work_input(app, app, app));
    if (const auto out = draw_settings_window(app.ui->settings_window, app.ui->drawer,
                                              settings_window_inputs(app, app, app, app), ui.frame_keys(),
                                              std::move(voice)))
      apply_settings_window_outcome(app, app, app, *out, host);
  };
  ui.frame(draw);
  EXPECT_FALSE(app.ui->settings_window->capturing_key);
  ASSERT_TRUE(ui.click("Tilt up shortcut", draw));
  EXPECT_TRUE(app.ui->settings_window->capturing_key);
  app.ui->settings_window->open = false;
  ui.frame(draw);
  EXPECT_FALSE(app.ui->settings_window->capture) << "closing the window ends the capture";
  EXPECT_FALSE(app.ui->settings_window->capturing_key);
}

}  // namespace
}  // namespace gustline
