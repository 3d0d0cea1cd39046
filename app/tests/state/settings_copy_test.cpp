// The settings check of the frame and the save hook of the window: what is
// written, when, and what a failing write leaves behind.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <fstream>

#include "app/settings/settings_file.hpp"
#include "app/state/app.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tests/test_record.hpp"
#include "base/fs.hpp"
#include "test-support/file_size_limit.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

std::string settings_copy_slurp(const std::filesystem::path& p) {
  return base::read_build_tree_file(p).value_or("");
}

class SettingsCopy : public ::testing::Test {
 protected:
  test_support::TempHome home;
  // The view the pane stands at is the one the check keeps as the last view.
  TestRecord app{{.panes = {"KTLX"}, .view = {0.2, 0.4, 7}}};
  Instant t0 = Instant{} + 100h;
  std::filesystem::path file() const { return home.config_home() / "gustline" / "config" / "settings.json"; }

  void SetUp() override { app.installed_palettes = app.settings.palettes; }
  // Writes the check makes from now on, counted by the file's contents changing.
  std::string written() { return std::filesystem::exists(file()) ? settings_copy_slurp(file()) : ""; }
};

TEST_F(SettingsCopy, ChecksAtMostOncePerSecondAndWritesOnlyChanges) {
  save_settings_if_changed(app, app, app, app, t0);
  EXPECT_FALSE(std::filesystem::exists(file())) << "nothing changed";

  app.settings.default_site = "KAMA";
  app.settings.basemap = "light";
  save_settings_if_changed(app, app, app, app, t0 + 999ms);
  EXPECT_FALSE(std::filesystem::exists(file())) << "checked again within the second";
  save_settings_if_changed(app, app, app, app, t0 + 1s);
  ASSERT_TRUE(std::filesystem::exists(file()));
  const Settings on_disk = load_settings();
  EXPECT_EQ(on_disk.default_site, "KAMA");  // both edits in one write
  EXPECT_EQ(on_disk.basemap, "light");
  EXPECT_EQ(app.saved_settings, app.settings);

  std::filesystem::remove(file());
  save_settings_if_changed(app, app, app, app, t0 + 5s);
  EXPECT_FALSE(std::filesystem::exists(file())) << "no change, no write";
}

TEST_F(SettingsCopy, OverlaysOnFollowsTheSwitchesInKindOrder) {
  overlay_on(app.overlays, OverlayKind::Alerts) = true;
  overlay_on(app.overlays, OverlayKind::Sensors) = true;
  overlay_on(app.overlays, OverlayKind::StormReports) = true;
  overlay_on(app.overlays, OverlayKind::LinkCameras) = true;
  overlay_on(app.overlays, OverlayKind::MiniLoop) = true;
  app.settings.overlays_on = {"Nonsense", "Alerts", "Alerts"};
  save_settings_if_changed(app, app, app, app, t0);
  EXPECT_EQ(load_settings().overlays_on, (StringList{"StormReports", "Sensors", "Alerts"}));

  // On and off again within the second: nothing to write.
  std::filesystem::remove(file());
  overlay_on(app.overlays, OverlayKind::Wind) = true;
  overlay_on(app.overlays, OverlayKind::Wind) = false;
  save_settings_if_changed(app, app, app, app, t0 + 2s);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SettingsCopy, PaletteChangeReloadsTheColourTablesBeforeTheWrite) {
  const auto before = app.color_tables;
  app.settings.web_files["x"] = "text";
  save_settings_if_changed(app, app, app, app, t0);
  EXPECT_EQ(app.color_tables, before) << "web files alone do not reload";
  app.settings.palettes["REF"] = "builtin:Colorblind-safe (viridis)";
  save_settings_if_changed(app, app, app, app, t0 + 1s);
  EXPECT_NE(app.color_tables, before);
  EXPECT_NE(app.color_tables->tables[0], before->tables[0]);
  EXPECT_EQ(load_settings().palettes, app.settings.palettes);
}

using test_support::FileSizeLimit;

TEST_F(SettingsCopy, FailedWriteLeavesTheFileWholeAndIsRetried) {
  app.settings.default_site = "KAMA";
  save_settings_if_changed(app, app, app, app, t0);
  const std::string before = settings_copy_slurp(file());
  ASSERT_FALSE(before.empty());

  // A file-size limit below the settings text: the write fails part way,
  // for root as for anyone (permissions would not stop root).
  app.settings.default_site = "KFWS";
  {
    FileSizeLimit limit(16);
    test_support::LogCapture log("warn");
    save_settings_if_changed(app, app, app, app, t0 + 1s);
    EXPECT_EQ(log.count("settings save failed: "), 1u);
  }
  EXPECT_EQ(settings_copy_slurp(file()), before) << "the old file stays whole";
  EXPECT_NE(app.saved_settings, app.settings) << "the difference is kept for the retry";

  // The retry waits out its delay, then writes once writing works again.
  save_settings_if_changed(app, app, app, app, t0 + 2s);
  EXPECT_EQ(settings_copy_slurp(file()), before);
  save_settings_if_changed(app, app, app, app, t0 + 1s + kSettingsRetryDelay);
  EXPECT_EQ(load_settings().default_site, "KFWS");
  EXPECT_EQ(app.saved_settings, app.settings);
  EXPECT_TRUE(test_support::atomic_temp_files(file()).empty()) << "no temporary file is left behind";
}

TEST_F(SettingsCopy, SaveHookRemembersTheViewUnlessAStartViewIsSet) {
  save_app_state(app, app, app, app);
  ASSERT_TRUE(app.settings.last_view);
  EXPECT_EQ(*app.settings.last_view, (StartView{"KTLX", 0.2, 0.4, 7}));
  EXPECT_EQ(load_settings().last_view, app.settings.last_view);
  EXPECT_NE(app.saved_settings, app.settings) << "the hook leaves the copy to the frame's check";

  app.settings.start_view = StartView{"KAMA", 0.1, 0.1, 5};
  app.panes[0].center_x = 0.3;
  const auto last = app.settings.last_view;
  save_app_state(app, app, app, app);
  EXPECT_EQ(app.settings.last_view, last);

  // A pane without a site keeps the last view as it was.
  app.settings.start_view.reset();
  app.panes[0].site.reset();
  save_app_state(app, app, app, app);
  EXPECT_EQ(app.settings.last_view, last);
}

TEST_F(SettingsCopy, SaveHookMirrorsHeldNotificationsAndSkipsUnchangedSettings) {
  app.panes[0].site.reset();
  app.quiet_pending_list->entries = {{"Tornado Warning", "Until 5 PM"}};
  save_app_state(app, app, app, app);
  EXPECT_EQ(load_settings().quiet_pending, (std::vector<TextPair>{{"Tornado Warning", "Until 5 PM"}}));
  EXPECT_EQ(app.quiet_pending_list->entries.size(), 1u) << "the queue itself is left alone";

  app.saved_settings = app.settings;
  std::filesystem::remove(file());
  save_app_state(app, app, app, app);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

}  // namespace
}  // namespace gustline
