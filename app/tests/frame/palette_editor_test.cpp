// The colour-table editor: its stop edits, the preview strip of an unsorted
// table, the save into a folder or the settings' own files (an empty table
// refused, a see-through stop kept, the file written off the frame), the
// buttons by label and the step that loads the working copy and takes a
// picked file.

#include "app/ui/palette_editor/palette_editor_apply.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

ColorStop palette_test_stop(float value, Rgba colour) {
  ColorStop s;
  s.value = value;
  s.color = colour;
  return s;
}

TEST(PaletteEditorEdits, AddSortAndKeepValuesFinite) {
  ColorTable table;
  table.stops.clear();
  add_palette_stop(table);
  ASSERT_EQ(table.stops.size(), 1u);
  EXPECT_EQ(table.stops[0].value, 0);
  table.stops = {palette_test_stop(65, {1, 2, 3, 255}), palette_test_stop(10, {4, 5, 6, 255})};
  add_palette_stop(table);
  EXPECT_EQ(table.stops.back().value, 15) << "5 above the last stop, sorted or not";
  EXPECT_EQ(table.stops.back().color, (Rgba{255, 255, 255, 255}));

  table.stops = {palette_test_stop(20, {1, 0, 0, 255}), palette_test_stop(10, {2, 0, 0, 255}),
                 palette_test_stop(20, {3, 0, 0, 255}), palette_test_stop(5, {4, 0, 0, 255})};
  sort_palette_stops(table);
  std::vector<int> reds;
  for (const auto& s : table.stops) reds.push_back(s.color[0]);
  EXPECT_EQ(reds, (std::vector<int>{4, 2, 1, 3})) << "equal values keep their order";

  const float inf = std::numeric_limits<float>::infinity();
  for (const float bad : {inf, -inf, std::nanf("")}) EXPECT_EQ(finite_stop_value(bad, 3.5f), 3.5f);
  EXPECT_EQ(finite_stop_value(-12.25f, 3.5f), -12.25f);
}

TEST(PaletteEditorEdits, TheStripShowsWhatTheMapWillDrawForAnUnsortedTable) {
  ColorTable table;
  // Out of order as a user leaves it before sorting: the map reads it sorted.
  table.stops = {palette_test_stop(50, {255, 0, 0, 255}), palette_test_stop(0, {0, 0, 255, 255})};
  const auto strip = palette_strip_colours(table, 0, 127);  // REF: -32..95, one column a unit
  ASSERT_EQ(strip.size(), 127u);
  EXPECT_FALSE(strip[10]) << "below the first stop";
  ASSERT_TRUE(strip[32 + 10]);
  // 10 dBZ lies a fifth of the way from the blue stop to the red one.
  EXPECT_EQ((*strip[32 + 10])[0], 51);
  EXPECT_EQ((*strip[32 + 10])[2], 204);
  ASSERT_TRUE(strip[32 + 60]);
  EXPECT_EQ((*strip[32 + 60])[0], 255);
  ColorTable empty;
  empty.stops.clear();
  for (const auto& c : palette_strip_colours(empty, 0, 8)) EXPECT_FALSE(c);
}

TEST(PaletteEditorView, ThePickerRowHoldsAnyMomentAndTheStripFollowsTheWorkingCopy) {
  struct Case {
    std::uint8_t moment;
    std::size_t row;
    const char* key;
  };
  for (const Case c : {Case{0, 0, "REF"}, Case{6, 6, "CC"}, Case{7, 0, "REF"}, Case{9, 2, "SW"}}) {
    SCOPED_TRACE(int(c.moment));
    PaletteEditorState state;
    state.moment = c.moment;
    const PaletteEditorView empty = palette_editor_view(state, 40);
    EXPECT_EQ(empty.moment, c.row);
    EXPECT_EQ(empty.moment_key, c.key);
    EXPECT_FALSE(empty.has_table) << "no working copy loaded yet";
    EXPECT_TRUE(empty.strip.empty());
    ColorTable table;
    table.stops = {palette_test_stop(0, {0, 0, 255, 255}), palette_test_stop(0.5f, {255, 0, 0, 255})};
    state.table = table;
    const PaletteEditorView shown = palette_editor_view(state, 40);
    EXPECT_TRUE(shown.has_table);
    EXPECT_EQ(shown.strip, palette_strip_colours(table, std::uint8_t(c.row), 40)) << "the strip of the row shown";
  }
}

TEST(PaletteEditorSave, IntoTheFolderOrTheSettingsAndNeverEmpty) {
  test_support::TempDir dir;
  ColorTable table;
  table.stops = {palette_test_stop(-20, {0, 255, 0, 255}), palette_test_stop(30, {255, 0, 0, 128})};
  struct Case {
    const char* what;
    bool folder;
    bool empty;
  };
  for (const Case c : {Case{"into the folder", true, false}, Case{"into the settings", false, false},
                       Case{"an empty table", true, true}, Case{"an empty table, no folder", false, true}}) {
    SCOPED_TRACE(c.what);
    TestRecord app;
    app.installed_palettes["VEL"] = "VEL.pal";
    ColorTable t = table;
    if (c.empty) t.stops.clear();
    const auto saved =
        save_palette_table(app, app, app, app, 1, t, c.folder ? std::optional(dir.path()) : std::nullopt);
    if (c.empty) {
      EXPECT_FALSE(saved);
      EXPECT_TRUE(app.settings.palettes.empty());
      EXPECT_TRUE(app.settings.web_files.empty());
      EXPECT_TRUE(app.installed_palettes.contains("VEL"));
      continue;
    }
    ASSERT_TRUE(saved) << saved.error();
    const std::string text =
        c.folder ? *base::read_build_tree_file(dir.path() / "VEL.pal") : app.settings.web_files.at("VEL.pal");
    EXPECT_EQ(app.settings.palettes.at("VEL"), c.folder ? (dir.path() / "VEL.pal").string() : "VEL.pal");
    EXPECT_FALSE(app.installed_palettes.contains("VEL")) << "installed again at the next settings check";
    EXPECT_NE(text.find("Color4: 30 255 0 0 128"), std::string::npos) << text;
    const auto back = parse_pal_color_table(text);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->stops.size(), 2u);
    EXPECT_EQ(back->stops[1].color[3], 128);
  }
}

// A save into the folder runs on the record's file writer: until that write
// has run nothing is on disk and no setting moved; the frame's take of the
// answer installs it, or says in a toast why it was not written.
TEST(PaletteEditorSave, TheFileIsWrittenOffTheFrameAndInstalledWhenTaken) {
  test_support::TempDir dir;
  ColorTable table;
  table.stops = {palette_test_stop(-20, {0, 255, 0, 255}), palette_test_stop(30, {255, 0, 0, 128})};
  TestRecord app;
  std::vector<std::function<void()>> held;
  app.user_file_writer.set_spawn([&](std::function<void()> job) { held.push_back(std::move(job)); });
  ASSERT_TRUE(save_palette_table(app, app, app, app, 0, table, dir.path()));
  ASSERT_TRUE(save_palette_table(app, app, app, app, 1, table, dir.path()));
  ASSERT_EQ(held.size(), 1u) << "one write at a time";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "REF.pal"));
  EXPECT_TRUE(app.settings.palettes.empty());
  held[0]();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "REF.pal"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "VEL.pal")) << "a save of another moment is never dropped";
  EXPECT_TRUE(app.settings.palettes.empty()) << "the writer leaves the settings to the frame";
  take_palette_saves(app, app, app);
  EXPECT_EQ(app.settings.palettes.at("REF"), (dir.path() / "REF.pal").string());
  EXPECT_EQ(app.settings.palettes.at("VEL"), (dir.path() / "VEL.pal").string());

  // A folder whose place is a file: the write fails, which the take says.
  const auto blocked = dir.path() / "blocked";
  ASSERT_TRUE(base::write_file_atomic(blocked, "a file where the folder goes"));
  held.clear();
  const auto before = app.settings.palettes;
  ASSERT_TRUE(save_palette_table(app, app, app, app, 6, table, blocked));
  ASSERT_EQ(held.size(), 1u);
  held[0]();
  EXPECT_TRUE(app.toasts.empty());
  take_palette_saves(app, app, app);
  EXPECT_EQ(app.settings.palettes, before);
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_TRUE(app.toasts[0].text.starts_with("Palette not saved: ")) << app.toasts[0].text;
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Error);
}

class PaletteEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override { app.ui->palette_editor->open = true; }
  // One frame of the page as the frame's rows run it, saving into the test's folder.
  void frame() {
    palette_editor_intake(app, app);
    if (const auto out = show_palette_editor_window(app.ui->drawer, app.ui->palette_editor))
      apply_palette_editor_outcome(app, app, app, app, *out, folder.path());
  }

  const test_support::UiMotionOff still;
  test_support::TempHome home;
  test_support::TempDir folder;
  TestRecord app{{.panes = {"KLOT"}, .builtin_color_tables = true}};
  test_support::UiHarness ui;
};

TEST_F(PaletteEditorWindow, ButtonsEditTheWorkingCopyAndSaveAppliesIt) {
  const auto draw = [&] { frame(); };
  ui.frame(draw);
  ASSERT_TRUE(app.ui->palette_editor->table);
  const std::size_t n = app.ui->palette_editor->table->stops.size();
  ASSERT_TRUE(ui.click("\u2795 Add stop", draw));
  ASSERT_EQ(app.ui->palette_editor->table->stops.size(), n + 1);
  app.ui->palette_editor->table->stops.back().value = -100;
  ASSERT_TRUE(ui.click("Sort by value", draw));
  EXPECT_EQ(app.ui->palette_editor->table->stops.front().value, -100);
  EXPECT_EQ(app.color_tables->tables[0].stops.size(), n) << "the map keeps its table until saved";

  ASSERT_TRUE(ui.click("\U0001F4BE Save & apply", draw));
  EXPECT_EQ(app.settings.palettes.at("REF"), (folder.path() / "REF.pal").string());
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "REF.pal"));

  ASSERT_TRUE(ui.click("Revert to default", draw));
  EXPECT_EQ(*app.ui->palette_editor->table, builtin_color_tables()[0].table);

  // Every stop removed: the save is refused with an error and the settings stay.
  app.ui->palette_editor->table->stops.clear();
  const auto before = app.settings.palettes;
  ui.frame(draw);  // the buttons move up without the grid's rows
  ASSERT_TRUE(ui.click("\U0001F4BE Save & apply", draw));
  EXPECT_EQ(app.settings.palettes, before);
  ASSERT_FALSE(app.toasts.empty());
  EXPECT_EQ(app.toasts.back().kind, ToastKind::Error);
}

TEST_F(PaletteEditorWindow, APickedFileReplacesTheWorkingCopyOnlyWhenItParses) {
  const auto frame = [&] { ui.frame([&] { this->frame(); }); };
  frame();
  ASSERT_TRUE(app.ui->palette_editor->table);
  const ColorTable loaded = *app.ui->palette_editor->table;
  app.ui->palette_editor->picked_text = "no colour lines here\n";
  frame();
  EXPECT_FALSE(app.ui->palette_editor->picked_text);
  EXPECT_EQ(*app.ui->palette_editor->table, loaded);
  app.ui->palette_editor->picked_text = "Color: 10 1 2 3\nColor: 20 4 5 6\n";
  frame();
  ASSERT_EQ(app.ui->palette_editor->table->stops.size(), 2u);
  EXPECT_EQ(app.ui->palette_editor->table->stops[1].value, 20);
  // Another moment loads its live table.
  app.ui->palette_editor->moment = 1;
  frame();
  EXPECT_EQ(*app.ui->palette_editor->table, app.color_tables->tables[1]);
}

}  // namespace
}  // namespace gustline
