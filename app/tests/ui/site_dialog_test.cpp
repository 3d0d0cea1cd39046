// The radar site dialog: its body in the headless UI harness (a row, a star,
// the sort buttons, "None" and "Home"), and its outcome applied on a record.

#include "app/ui/site_dialog/site_dialog_apply.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

struct SiteDialogHarness {
  test_support::UiHarness ui{1280, 800};
  SiteDialogState dialog;
  std::vector<SiteRow> rows = site_dialog_rows("", 3, false, -97.28, 35.33, {"KFWS"});
  std::vector<SiteDialogOutcome> outcomes;

  void draw() {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({460, 780});
    ImGui::Begin(kSiteDialogTitle);
    note_window(kSiteDialogTitle);
    const auto out = site_dialog_body(dialog, rows);
    if (out != SiteDialogOutcome{}) outcomes.push_back(out);
    ImGui::End();
  }
  test_support::UiHarness::Draw drawer() {
    return [this] { draw(); };
  }
};

// No mouse: the filter has the keys once the dialog is laid out, the rows
// follow what is typed, Down and Up move the highlight, Enter picks it.
TEST(SiteDialog, TheKeyboardFiltersMovesAndPicks) {
  SiteDialogHarness h;
  const auto draw = [&] {
    h.rows = site_dialog_rows(h.dialog.filter, 3, false, -97.28, 35.33, {});
    h.draw();
  };
  // The focus is asked for on the second frame and held from the third.
  for (int i = 0; i < 3; ++i) h.ui.frame(draw);
  ImGui::GetIO().AddInputCharactersUTF8("O");
  h.ui.frame(draw);
  h.ui.press_key(ImGuiKey_DownArrow, draw);
  EXPECT_EQ(h.dialog.highlight, 1u);
  // A typed letter starts the highlight over at the top row.
  ImGui::GetIO().AddInputCharactersUTF8("K");
  h.ui.frame(draw);
  EXPECT_EQ(h.dialog.filter, "OK");
  EXPECT_EQ(h.dialog.highlight, 0u);
  ASSERT_GE(h.rows.size(), 3u);
  h.ui.press_key(ImGuiKey_DownArrow, draw);
  h.ui.press_key(ImGuiKey_DownArrow, draw);
  h.ui.press_key(ImGuiKey_UpArrow, draw);
  EXPECT_EQ(h.dialog.highlight, 1u);
  EXPECT_TRUE(h.outcomes.empty());
  const std::string second = h.rows[1].id;
  h.ui.press_key(ImGuiKey_Enter, draw);
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_EQ(h.outcomes[0].pick, std::optional<std::string>(second));
}

TEST(SiteDialog, RowsStarsAndButtonsReportWhatTheUserDid) {
  SiteDialogHarness h;
  // Past the frames in which the filter takes the keyboard's focus.
  for (int i = 0; i < 3; ++i) h.ui.frame(h.drawer());
  ASSERT_TRUE(h.ui.find(kSiteDialogTitle, "row KTLX")) << "the nearest site is listed first";
  ASSERT_TRUE(h.ui.click("row KTLX", h.drawer()));
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_EQ(h.outcomes[0].pick, std::optional<std::string>("KTLX"));
  EXPECT_FALSE(h.outcomes[0].toggle_preset);

  h.outcomes.clear();
  ASSERT_TRUE(h.ui.click("star KTLX", h.drawer()));
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_EQ(h.outcomes[0].toggle_preset, std::optional<std::string>("KTLX"));
  EXPECT_FALSE(h.outcomes[0].pick) << "a star is no pick";

  h.outcomes.clear();
  ASSERT_TRUE(h.ui.click("None", h.drawer()));
  ASSERT_TRUE(h.ui.click("Home", h.drawer()));
  ASSERT_EQ(h.outcomes.size(), 2u);
  EXPECT_TRUE(h.outcomes[0].clear_site);
  EXPECT_TRUE(h.outcomes[1].home_site);

  // "Dist" is the column: a click flips it, a second flips it back; "City" takes over ascending.
  EXPECT_EQ(site_sort_label("Dist", SiteSortKey::Distance, h.dialog), "Dist ▲");
  ASSERT_TRUE(h.ui.click("Dist", h.drawer()));
  EXPECT_TRUE(h.dialog.reverse);
  EXPECT_EQ(site_sort_label("Dist", SiteSortKey::Distance, h.dialog), "Dist ▼");
  ASSERT_TRUE(h.ui.click("Dist", h.drawer()));
  EXPECT_FALSE(h.dialog.reverse);
  h.dialog.reverse = true;
  ASSERT_TRUE(h.ui.click("City", h.drawer()));
  EXPECT_EQ(h.dialog.sort_key, 1);
  EXPECT_FALSE(h.dialog.reverse);
  EXPECT_EQ(site_sort_label("Dist", SiteSortKey::Distance, h.dialog), "Dist");
}

// The open dialog's rows on the record: its filter, column and order and
// the settings' presets.
TEST(SiteDialog, TheRecordsRowsFollowTheDialogsFilterAndSort) {
  TestRecord app({.panes = {"KLOT"}});
  app.settings.presets = {"KTLX"};
  SiteDialogState& dialog = app.ui->site_dialog.emplace();
  dialog.filter = "kt";
  dialog.reverse = true;
  dialog.sort_key = 0;
  const auto rows = site_dialog_rows_of(app, app, app);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_TRUE(std::ranges::all_of(rows, [](const SiteRow& r) { return r.id.find("KT") != std::string::npos; }));
  EXPECT_TRUE(std::ranges::is_sorted(rows, std::ranges::greater{}, &SiteRow::id)) << "by identifier, descending";
  const auto tlx = std::ranges::find(rows, std::string("KTLX"), &SiteRow::id);
  ASSERT_NE(tlx, rows.end());
  EXPECT_TRUE(tlx->preset);
  EXPECT_EQ(std::ranges::count_if(rows, &SiteRow::preset), 1);
}

TEST(SiteDialog, OutcomesOnTheRecord) {
  TestRecord app({.panes = {"KLOT"}});
  const Instant t0 = Instant{} + 10h;
  const auto open = [&] { app.ui->site_dialog = SiteDialogState{}; };
  const auto generation = [&] { return app.panes[0].data_generation; };

  // Pick and star in one frame: the star toggles, then the pane takes the site.
  open();
  app.settings.presets = {"KTLX", "KFWS"};
  apply_site_dialog_outcome(app, app, app, {false, false, "KTLX", "KAMA"}, t0);
  EXPECT_EQ(app.settings.presets, (std::vector<std::string>{"KFWS"}));
  EXPECT_EQ(app.panes[0].site, std::optional<std::string>("KAMA"));
  EXPECT_TRUE(app.panes[0].reload);
  EXPECT_EQ(generation(), 1u);
  EXPECT_FALSE(app.ui->site_dialog);
  // A star alone keeps the dialog open and appends at the end.
  open();
  apply_site_dialog_outcome(app, app, app, {false, false, "KTLX", std::nullopt}, t0);
  EXPECT_EQ(app.settings.presets, (std::vector<std::string>{"KFWS", "KTLX"}));
  EXPECT_TRUE(app.ui->site_dialog);

  const struct {
    std::string home;
    std::optional<std::string> site;
    bool toast;
  } homes[] = {{"ktlx", "KTLX", false}, {"", "KTLX", true}, {"NOPE", "KTLX", true}, {"TDAL", "TDAL", false}};
  for (const auto& c : homes) {
    open();
    app.toasts.clear();
    app.settings.default_site = c.home;
    apply_site_dialog_outcome(app, app, app, {false, true, std::nullopt, std::nullopt}, t0);
    EXPECT_EQ(app.panes[0].site, c.site) << c.home;
    EXPECT_EQ(!app.toasts.empty(), c.toast) << c.home;
    EXPECT_EQ(app.ui->site_dialog.has_value(), c.toast) << "an unknown home keeps the dialog open";
  }
  open();
  apply_site_dialog_outcome(app, app, app, {true, false, std::nullopt, std::nullopt}, t0);
  EXPECT_FALSE(app.panes[0].site);
  EXPECT_FALSE(app.ui->site_dialog);
}

}  // namespace
}  // namespace gustline
