// Saves of the settings leave the frame thread: every place the window
// saves from only hands the settings to the off-frame writer, the file
// appears when the writer runs, saves asked for together cost one write, and
// a write that fails is shown and tried again at the next change.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/frame/palette_run.hpp"
#include "app/frame/workspace.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/first_run/first_run_apply.hpp"
#include "app/ui/panel/panel_apply.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "test-support/file_size_limit.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// The writer's jobs, held until the test runs them: what the frame thread
// did is then all there is on disk.
struct HeldWrites {
  std::vector<std::function<void()>> jobs;
  explicit HeldWrites(App& app) {
    app.settings_saves.set_spawn([this](std::function<void()> job) { jobs.push_back(std::move(job)); });
  }
  void run_all() {
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      jobs.erase(jobs.begin());
      job();
    }
  }
};

class SettingsWrites : public ::testing::Test {
 protected:
  test_support::TempHome home;
  TestRecord app{{.panes = {"KTLX"}}};
  Instant t0 = Instant{} + 100h;
  std::filesystem::path file() const { return *settings_file_path(); }
  std::string on_disk() const {
    return std::filesystem::exists(file()) ? base::read_build_tree_file(file()).value() : "";
  }
  void SetUp() override {
    app.installed_palettes = app.settings.palettes;
    app.saved_settings = app.settings;
  }
};

TEST_F(SettingsWrites, EveryPlaceTheWindowSavesFromOnlyHandsTheWriteOver) {
  struct Case {
    const char* what;
    std::function<void(App&)> act;
    std::function<bool(const Settings&)> saved;
  };
  const std::vector<Case> cases = {
      {"a hint shown once", [](App& a) { show_hint_once(a, "zoom-keys", "Ctrl+= zooms"); },
       [](const Settings& s) { return s.hints_seen == StringList{"zoom-keys"}; }},
      {"a basemap picked", [](App& a) { set_active_pane_basemap(a, BasemapKind::satellite); },
       [](const Settings& s) { return !s.basemap.empty(); }},
      {"a workspace saved", [](App& a) { save_current_workspace(a, a, a, a); },
       [](const Settings& s) { return s.workspaces.size() == 1; }},
      {"the first-run guide closed",
       [](App& a) {
         FirstRunOutcome out;
         out.closed = true;
         apply_first_run_outcome(a, a, a, a, out, Instant{} + 100h);
       },
       [](const Settings& s) { return s.setup_done; }},
      {"the precipitation tint switched in the panel",
       [](App& a) {
         MainPanelOutcome out;
         out.options.precip_tint = true;
         apply_main_panel_outcome(a, out, Instant{} + 100h);
       },
       [](const Settings& s) { return s.precip_tint; }},
      {"the save hook", [](App& a) { a.settings.default_site = "KAMA", save_app_state(a, a, a, a); },
       [](const Settings& s) { return s.default_site == "KAMA"; }},
      {"the frame's check",
       [](App& a) {
         a.settings.reduce_motion = true;
         save_settings_if_changed(a, a, a, a, Instant{} + 100h);
       },
       [](const Settings& s) { return s.reduce_motion; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempHome case_home;
    TestRecord a{{.panes = {"KTLX"}}};
    a.installed_palettes = a.settings.palettes;
    a.saved_settings = a.settings;
    a.ui->first_run->open = true;
    HeldWrites held(a);
    c.act(a);
    EXPECT_FALSE(std::filesystem::exists(*settings_file_path())) << "the frame thread wrote the file";
    ASSERT_EQ(held.jobs.size(), 1u) << "no write was handed over";
    held.run_all();
    ASSERT_TRUE(std::filesystem::exists(*settings_file_path()));
    EXPECT_TRUE(c.saved(load_settings()));
    // The answer reaches the frame: the written copy is the saved one.
    take_settings_save_answers(a, a, Instant{} + 101h);
    EXPECT_TRUE(c.saved(a.saved_settings));
    EXPECT_FALSE(a.settings_save_failure);
  }
}

TEST_F(SettingsWrites, SavesAskedForTogetherCostOneWriteOfTheNewest) {
  HeldWrites held(app);
  app.settings.default_site = "KAMA";
  save_settings_if_changed(app, app, app, app, t0);
  ASSERT_EQ(held.jobs.size(), 1u);
  // The same copy again while its write waits: nothing more is handed over.
  save_settings_if_changed(app, app, app, app, t0 + 1s);
  app.settings.default_site = "KFWS";
  save_settings_if_changed(app, app, app, app, t0 + 2s);
  show_hint_once(app, "a", "A");
  save_current_workspace(app, app, app, app);
  EXPECT_EQ(held.jobs.size(), 1u) << "the writer runs one job, which takes the newest copy";
  EXPECT_EQ(on_disk(), "");
  held.run_all();
  const Settings written = load_settings();
  EXPECT_EQ(written.default_site, "KFWS");
  EXPECT_EQ(written.hints_seen, StringList{"a"});
  EXPECT_EQ(written.workspaces.size(), 1u);
  save_settings_if_changed(app, app, app, app, t0 + 3s);
  EXPECT_EQ(app.saved_settings, app.settings);
  EXPECT_TRUE(held.jobs.empty()) << "nothing left to write";
}

TEST_F(SettingsWrites, AFailedWriteIsShownAndTriedAgainAtTheNextChange) {
  app.settings.default_site = "KAMA";
  {
    // Writes past 16 bytes fail, as on a full disk (and for root as for anyone).
    test_support::FileSizeLimit limit(16);
    save_settings_if_changed(app, app, app, app, t0);
  }
  ASSERT_TRUE(app.settings_save_failure);
  EXPECT_NE(app.settings_save_failure->find("Settings could not be saved ("), std::string::npos);
  EXPECT_NE(app.settings_save_failure->find("changes stay unsaved in " + file().string()), std::string::npos)
      << *app.settings_save_failure;
  EXPECT_NE(app.saved_settings, app.settings);
  // Unchanged: no new write within the retry delay.
  HeldWrites held(app);
  save_settings_if_changed(app, app, app, app, t0 + 2s);
  EXPECT_TRUE(held.jobs.empty());
  // A change: tried at once, and a write that works ends the notice.
  app.settings.reduce_motion = true;
  save_settings_if_changed(app, app, app, app, t0 + 3s);
  ASSERT_EQ(held.jobs.size(), 1u);
  held.run_all();
  save_settings_if_changed(app, app, app, app, t0 + 4s);
  EXPECT_FALSE(app.settings_save_failure);
  EXPECT_EQ(app.saved_settings, app.settings);
  EXPECT_EQ(load_settings().default_site, "KAMA");
}

// With a runtime the write runs on its blocking pool: the close waits for
// it, so the last save is on disk when the record goes.
TEST_F(SettingsWrites, TheCloseWaitsForTheWriter) {
  TestRecord with_pool{{.panes = {"KTLX"}, .runtime = RuntimeThreads{1, 1}}};
  with_pool.saved_settings = with_pool.settings;
  with_pool.settings.default_site = "KOAX";
  save_app_state(with_pool, with_pool, with_pool, with_pool);
  with_pool.settings_saves.wait_idle();
  EXPECT_EQ(load_settings().default_site, "KOAX");
}

}  // namespace
}  // namespace gustline
