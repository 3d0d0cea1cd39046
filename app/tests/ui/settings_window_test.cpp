// The settings window's tab strip and its General and Units pages: the
// field rules as tables, the pages clicked in the headless harness on a
// settings record.

#include "app/ui/settings_window/settings_window.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/state/cloud_intake.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/settings_window/settings_window_apply.hpp"
#include "app/state/app.hpp"
#include "app/sync/session.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/ui/settings_drawn.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/settings_window/sync_page.hpp"
#include "base/runtime.hpp"
#include "test-support/data.hpp"
#include "test-support/run_program.hpp"

namespace gustline {
namespace {

TEST(SettingsRows, FieldRules) {
  EXPECT_EQ(default_site_text("ktlx"), "KTLX");
  EXPECT_EQ(default_site_text("k1x-\u00e9"), "K1X-\u00e9");
  struct SiteCase {
    const char* site;
    bool warns;
  };
  const SiteCase sites[] = {{"", false}, {"KTLX", false}, {"ktlx", false}, {"TADW", false}, {"ZZZZ", true}};
  for (const auto& c : sites) EXPECT_EQ(unknown_site_warning(c.site), c.warns) << c.site;
  // The UI never shrinks to nothing nor polls every frame, whatever was typed or read.
  struct ScaleCase {
    float in, out;
  };
  const ScaleCase scales[] = {{0.01f, 0.7f}, {1.0f, 1.0f}, {9.0f, 1.6f},
                              {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {-1.0f, 0.7f}};
  for (const auto& c : scales) EXPECT_EQ(clamp_ui_scale(c.in), c.out) << c.in;
  EXPECT_EQ(clamp_poll_interval(0), 10u);
  EXPECT_EQ(clamp_poll_interval(30), 30u);
  EXPECT_EQ(clamp_poll_interval(100000), 600u);
  EXPECT_EQ(workspace_pane_text(1), "1 pane");
  EXPECT_EQ(workspace_pane_text(3), "3 panes");
  Settings s = default_settings();
  s.theme = UiTheme::Synthwave;
  EXPECT_EQ(accent_in_effect(s), (Rgb{255, 61, 158}));
  EXPECT_EQ(theme_look(UiTheme::Synthwave).swatch, (Rgb{27, 19, 56}));
  s.accent = Rgb{1, 2, 3};
  EXPECT_EQ(accent_in_effect(s), (Rgb{1, 2, 3}));
}

// The edit names only the keys the pages changed, and writing it back
// leaves every other key as the record holds it: a key another step of the
// same frame changed keeps that change. The table's first and last keys are
// among them, where a walk of the key table is off by one.
TEST(SettingsEdit, NamesTheChangedKeysAndWritesOnlyThose) {
  const Settings drawn_from = default_settings();
  EXPECT_FALSE(settings_edit_between(drawn_from, drawn_from));
  Settings working = drawn_from;
  working.default_site = "KLOT";
  working.temp_unit = TempUnit::Celsius;
  Workspace storm;
  storm.name = "storm";
  working.workspaces.push_back(storm);
  working.tile_disk_cache_mb = 900;
  const auto edit = settings_edit_between(drawn_from, working);
  ASSERT_TRUE(edit);
  std::vector<std::size_t> keys = {settings_field_index("default_site"), settings_field_index("temp_unit"),
                                   settings_field_index("workspaces"),
                                   settings_field_index("tile_disk_cache_mb")};
  std::ranges::sort(keys);
  EXPECT_EQ(keys.front(), 0u);
  EXPECT_EQ(keys.back(), kSettingsFieldCount - 1);
  EXPECT_EQ(edit->keys, keys);

  Settings record = drawn_from;
  record.mute_alerts = !drawn_from.mute_alerts;  // written by another step after the draw
  record.temp_unit = TempUnit::Fahrenheit;
  apply_settings_edit(record, *edit);
  Settings expected = working;
  expected.mute_alerts = record.mute_alerts;
  EXPECT_EQ(record, expected);
  EXPECT_NE(record.mute_alerts, drawn_from.mute_alerts);
}

TEST(SettingsWindowHarness, TabsGeneralAndUnits) {
  test_support::UiHarness ui;
  SettingsWindowState state;
  Settings s = default_settings();
  s.theme = UiTheme::Synthwave;
  const auto workspace = [](const char* name, std::size_t panes) {
    Workspace w;
    w.name = name;
    w.panes.resize(panes);
    return w;
  };
  s.workspaces = {workspace("one", 1), workspace("two", 3), workspace("three", 2)};
  const auto draw = [&] {
    ImGui::SetNextWindowSize(ImVec2(380, 760));
    ImGui::Begin("Settings");
    draw_settings_and_apply(state, s);
    ImGui::End();
  };
  ui.frame(draw);
  ui.frame(draw);  // the grid's columns know their widths from the second frame on
  for (const auto& label : kSettingsPageLabels) EXPECT_TRUE(ui.find("Settings", label)) << label;
  // Custom accent starts at the theme's own.
  ASSERT_TRUE(ui.click("Custom", draw));
  EXPECT_EQ(s.accent, std::optional<Rgb>(Rgb{255, 61, 158}));
  ASSERT_TRUE(ui.click("Custom", draw));
  EXPECT_FALSE(s.accent);
  // Lower case typed, capitals stored; an unknown id warns.
  ASSERT_TRUE(ui.type_text("##default_site", "zz", draw));
  EXPECT_EQ(s.default_site.substr(s.default_site.size() - 2), "ZZ");
  EXPECT_TRUE(ui.find("Settings", "\u26a0 unknown site id"));
  // The second of three workspaces goes, the others keep their order.
  ASSERT_TRUE(ui.click("Delete 1", draw));
  ASSERT_EQ(s.workspaces.size(), 2u);
  EXPECT_EQ(s.workspaces[0].name, "one");
  EXPECT_EQ(s.workspaces[1].name, "three");
  ASSERT_TRUE(ui.click("Take the tour\u2026", draw));
  EXPECT_TRUE(state.tour_requested);
  ASSERT_TRUE(ui.click("Set up again\u2026", draw));
  EXPECT_TRUE(state.setup_again_requested);
  // The Units tab shows its page in the same frame as the click.
  ASSERT_TRUE(ui.click("Units", draw));
  EXPECT_EQ(state.page, SettingsPage::Units);
  ASSERT_TRUE(ui.click("m/s", draw));
  EXPECT_EQ(s.velocity_unit, VelocityUnit::MetersPerSecond);
  ASSERT_TRUE(ui.click("UTC (Zulu)", draw));
  EXPECT_EQ(s.time_display, TimeDisplay::Utc);
  ASSERT_TRUE(ui.click("\u00b0C", draw));
  EXPECT_EQ(s.temp_unit, TempUnit::Celsius);
  EXPECT_FALSE(ui.find("Settings", "Custom"));
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST(SyncPage, LastSyncedAges) {
  constexpr std::int64_t now = 1780000000;
  struct Case {
    std::int64_t ago;
    const char* text;
  };
  const Case cases[] = {{59, "last synced just now"},   {60, "last synced 1 min ago"},
                        {3599, "last synced 59 min ago"}, {3600, "last synced 1 h ago"},
                        {2 * 86400, "last synced 48 h ago"}, {-30, "last synced just now"}};
  for (const auto& c : cases) EXPECT_EQ(sync_age_text(now - c.ago, now), c.text) << c.ago;
  EXPECT_EQ(sync_age_text(0, now), "");
  EXPECT_EQ(sync_age_text(-5, now), "");
}

TEST(SyncPage, TheThreeStatesAndTheirActions) {
  test_support::UiHarness ui;
  SettingsWindowState state;
  Settings s = default_settings();
  SyncStatusView view;
  SettingsWindowOutcome out;
  const auto draw = [&] {
    ImGui::SetNextWindowSize(ImVec2(380, 760));
    ImGui::Begin("Settings");
    out = draw_settings_and_apply(state, s, view, 1780000000);
    ImGui::End();
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("Sync", draw));
  EXPECT_EQ(state.page, SettingsPage::Sync);
  // Not signed in: the client fields, no clear button while a field is empty.
  EXPECT_TRUE(ui.find("Settings", "##Client ID"));
  EXPECT_FALSE(ui.find("Settings", "Clear Client ID"));
  EXPECT_FALSE(ui.find("Settings", "Sign out"));
  // The page never promises that keys follow the sync.
  EXPECT_TRUE(ui.find("Settings",
                      "Sign in with Google to keep your settings, saved locations and placefiles the same on every "
                      "machine."));
  ASSERT_TRUE(ui.type_text("##Client secret", "GOCSPX-x", draw));
  EXPECT_EQ(s.sync_client_secret, "GOCSPX-x");
  ui.frame(draw);
  ASSERT_TRUE(ui.click("Clear Client secret", draw));
  EXPECT_EQ(s.sync_client_secret, "");
  // A click answers SignIn for that frame only.
  bool signed_in_asked = false;
  const auto watch = [&] {
    draw();
    signed_in_asked = signed_in_asked || out.account == AccountAction::SignIn;
  };
  ASSERT_TRUE(ui.click("Sign in with Google", watch));
  EXPECT_TRUE(signed_in_asked);
  ui.frame(draw);
  EXPECT_EQ(out.account, AccountAction::Nothing);

  // Waiting for the browser: the link row.
  view.pending_link = "https://accounts.google.com/o/oauth2/v2/auth?x=1";
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Settings", "Waiting for you to finish in the browser\u2026"));
  std::optional<std::string> opened;
  const auto watch_link = [&] {
    draw();
    if (out.open_link) opened = out.open_link;
  };
  ASSERT_TRUE(ui.click("Open sign-in page", watch_link));
  EXPECT_EQ(opened, view.pending_link);

  // Signed in wins over a pending link; the age line and a status drawn as
  // they stand (a server text with a format mark in it).
  view.signed_in = true;
  view.last_sync = 1780000000 - 180;
  view.status = "Sync failed: 100% %s bad";
  view.pending_changes = {"plugins: plug-in `strikes` runs `/opt/strikes/bin/feed --json`"};
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Settings", "last synced 3 min ago"));
  EXPECT_TRUE(ui.find("Settings", "Sync failed: 100% %s bad"));
  EXPECT_FALSE(ui.find("Settings", "Open sign-in page"));
  ASSERT_TRUE(ui.click("Sync automatically (every 5 minutes)", draw));
  EXPECT_TRUE(s.sync_enabled);
  AccountAction asked = AccountAction::Nothing;
  std::optional<std::size_t> confirmed, dismissed;
  const auto watch_all = [&] {
    draw();
    if (out.account != AccountAction::Nothing) asked = out.account;
    if (out.confirm_change) confirmed = out.confirm_change;
    if (out.dismiss_change) dismissed = out.dismiss_change;
  };
  ASSERT_TRUE(ui.click("Sync now", watch_all));
  EXPECT_EQ(asked, AccountAction::SyncNow);
  ASSERT_TRUE(ui.click("Sign out", watch_all));
  EXPECT_EQ(asked, AccountAction::SignOut);
  ASSERT_TRUE(ui.click("Allow 0", watch_all));
  EXPECT_EQ(confirmed, 0u);
  ASSERT_TRUE(ui.click("Keep mine 0", watch_all));
  EXPECT_EQ(dismissed, 0u);
}

TEST(SyncPage, ABlankClientIdAsksForOneAndStartsNothing) {
  base::Runtime runtime{base::RuntimeOptions{1, 1}};
  base::VirtualClock clock{base::SysTime(std::chrono::seconds(1780000000))};
  const CloudTasks tasks{runtime, clock, {}};
  CloudSession session;
  Settings s = default_settings();
  s.sync_client_id = " \t\n";
  EXPECT_FALSE(begin_sign_in(session, s, tasks));
  EXPECT_EQ(session.status, "Add your OAuth client id first (see docs/sync.md)");
  EXPECT_FALSE(session.pending_sign_in);
  // The page it points to is there, and tells how to make the client.
  const std::string guide = test_support::slurp(test_support::source_dir() / "docs" / "sync.md");
  EXPECT_NE(guide.find("OAuth client ID"), std::string::npos);
  EXPECT_NE(guide.find("drive.appdata"), std::string::npos);
  // The page shows the status as its dimmed line.
  test_support::UiHarness ui;
  SettingsWindowState state;
  state.page = SettingsPage::Sync;
  SyncStatusView view;
  view.status = session.status;
  ui.frame([&] {
    ImGui::Begin("Settings");
    (void)draw_settings_and_apply(state, s, view, 1780000000);
    ImGui::End();
  });
  EXPECT_TRUE(ui.find("Settings", "Add your OAuth client id first (see docs/sync.md)"));
}

TEST(SyncPage, SigningInSaysWhatTheBrowserOpenerDid) {
  TestRecord app({.runtime = RuntimeThreads{1, 1}});
  app.settings.sync_client_id = "123-abc.apps.example.com";
  RecordingActionHost host;

  // No browser: the status waits for the opener, then names its failure,
  // and the link stays for the page to show.
  apply_account_action(app, app.settings, AccountAction::SignIn, host);
  ASSERT_EQ(host.answered.size(), 1u);
  ASSERT_TRUE(app.cloud.pending_sign_in);
  EXPECT_EQ(host.answered[0].first, app.cloud.pending_sign_in->auth_url);
  EXPECT_TRUE(host.opened.empty()) << "the sign-in link goes to the opener once";
  EXPECT_EQ(app.cloud.status.find("Finish in the browser"), std::string::npos) << "nothing opened yet";
  cloud_intake_step(app, app.settings);
  EXPECT_EQ(app.cloud.status.find("Finish in the browser"), std::string::npos);
  host.answered[0].second->send(std::string("xdg-open not found"));
  cloud_intake_step(app, app.settings);
  EXPECT_EQ(app.cloud.status, "Open the sign-in link below (xdg-open not found)");
  EXPECT_TRUE(app.cloud.pending_sign_in) << "the link can still be opened by hand";

  // Signing in again: the first attempt's late answer is no longer heard,
  // the second one's success is.
  apply_account_action(app, app.settings, AccountAction::SignIn, host);
  ASSERT_EQ(host.answered.size(), 2u);
  host.answered[0].second->send(std::string("late"));
  cloud_intake_step(app, app.settings);
  EXPECT_EQ(app.cloud.status.find("late"), std::string::npos);
  host.answered[1].second->send(std::optional<std::string>{});
  cloud_intake_step(app, app.settings);
  EXPECT_EQ(app.cloud.status, "Finish in the browser window that just opened\u2026");

  // Signed out before the opener answered: its answer changes nothing.
  apply_account_action(app, app.settings, AccountAction::SignIn, host);
  apply_account_action(app, app.settings, AccountAction::SignOut, host);
  host.answered[2].second->send(std::string("too late"));
  cloud_intake_step(app, app.settings);
  EXPECT_EQ(app.cloud.status, "Signed out");
}

}  // namespace
}  // namespace gustline
