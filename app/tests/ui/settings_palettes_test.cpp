// The Palettes and Basemaps pages: which folder entries count as colour
// tables, the names and choices of each moment's list as tables, the pages
// clicked in the headless harness (a pick stores its value, "Browse…" asks
// for a file, a load error stands under its row, the template warning), and
// the plug-in interval field held to its range.

#include "app/ui/settings_window/palettes_page.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <fstream>

#include "app/tests/ui/settings_drawn.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/placefile_manager/placefile_manager_body.hpp"
#include "app/ui/settings_window/basemaps_page.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "base/runtime.hpp"
#include "test-support/pool_hold.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;

void palettes_test_touch(const fs::path& p) {
  std::ofstream(p) << "Product: BR\nColor: 10 0 0 255\n";
}

TEST(PalettesPage, FolderEntriesTakenByTheirExtension) {
  struct Case {
    const char* name;
    bool taken;
  };
  const Case cases[] = {{"a.PAL", true},      {"b.Pal3", true},  {"c.pal", true},   {"d.pal.bak", false},
                        {"e.txt", false},     {".pal", false},   {"..", false},     {"pal", false},
                        {"x.y.pal3", true},   {"..pal", true},   {"f.pal4", false}, {"g.", false},
                        {"\xff\xfe.pal", false}};
  for (const auto& c : cases) EXPECT_EQ(palette_folder_name_taken(c.name), c.taken) << c.name;
}

TEST(PalettesPage, TheFolderIsListedInByteOrderOncePerScan) {
  test_support::TempDir dir;
  for (const char* name : {"c.pal", "a.PAL", "b.Pal3", "d.pal.bak", "e.txt", ".pal", "Z.pal"})
    palettes_test_touch(dir.path() / name);
  fs::create_directory(dir.path() / "x.pal3");  // a folder of that name is listed like a file
  const std::vector<std::string> listed = {"Z.pal", "a.PAL", "b.Pal3", "c.pal", "x.pal3"};
  EXPECT_EQ(list_palette_folder(dir.path()), listed);
  EXPECT_TRUE(list_palette_folder(dir.path() / "missing").empty());

  SettingsWindowState state;
  palette_folder_step(state, dir.path());
  EXPECT_TRUE(state.palettes_scanned);
  EXPECT_EQ(state.palette_files, listed);
  // A file copied in meanwhile appears only after the flag is cleared.
  palettes_test_touch(dir.path() / "new.pal");
  palette_folder_step(state, dir.path());
  EXPECT_EQ(state.palette_files, listed);
  state.palettes_scanned = false;
  palette_folder_step(state, dir.path());
  EXPECT_EQ(state.palette_files.size(), listed.size() + 1);
  EXPECT_EQ(state.palette_files.back(), "x.pal3");
  EXPECT_EQ(state.palette_files[4], "new.pal");
  // Without a data folder the list empties and is not retried.
  state.palettes_scanned = false;
  palette_folder_step(state, std::nullopt);
  EXPECT_TRUE(state.palette_files.empty());
  EXPECT_TRUE(state.palettes_scanned);
}

// With a runtime the folder is listed on its pool (held here until the step
// has returned): the list shown stays until a later step takes the answer.
TEST(PalettesPage, WithARuntimeTheFolderIsListedOffTheFrame) {
  test_support::TempDir dir;
  palettes_test_touch(dir.path() / "a.pal");
  base::Runtime runtime(base::RuntimeOptions{1, 1});
  test_support::PoolHold hold(runtime);
  SettingsWindowState state;
  state.palette_files = {"old.pal"};
  palette_folder_step(state, dir.path(), {&runtime, {}});
  EXPECT_TRUE(state.palettes_scanned);
  EXPECT_EQ(state.palette_files, std::vector<std::string>{"old.pal"});
  hold.release();
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        palette_folder_step(state, dir.path(), {&runtime, {}});
        return state.palette_files == std::vector<std::string>{"a.pal"};
      },
      std::chrono::seconds(60), std::chrono::milliseconds(1)));
  runtime.shutdown();
}

TEST(PalettesPage, ShownNames) {
  struct Case {
    std::optional<std::string> value;
    const char* shown;
  };
  const Case cases[] = {{std::nullopt, "Default"},
                        {"builtin:Colorblind-safe (viridis)", "Colorblind-safe (viridis)"},
                        {"builtin:", ""},
                        {"/home/u/colortables/storm.pal", "storm.pal"},
                        {"Reflectivity", "Reflectivity"},
                        {"/home/u/", "Default"},
                        {"", "Default"},
                        {"/x/\xff.pal", "Default"}};
  for (const auto& c : cases) {
    PaletteMap palettes;
    if (c.value) palettes["REF"] = *c.value;
    EXPECT_EQ(palette_shown_name(palettes, "REF"), c.shown) << c.value.value_or("(none)");
  }
}

TEST(PalettesPage, EachMomentsChoices) {
  using Store = PaletteChoice::Store;
  const fs::path folder = "/data/colortables";
  const std::vector<std::string> files = {"Z.pal", "storm.pal"};
  const std::vector<std::string> web = {"Shared"};
  PaletteMap palettes;
  // Only REF offers viridis and only VEL blue/orange; the rest go straight to the files.
  const auto ref = palette_choices("REF", palettes, files, folder, web);
  const std::vector<PaletteChoice> ref_expected = {
      {"Default", true, Store::Remove, ""},
      {"Colorblind-safe (viridis)", false, Store::Value, "builtin:Colorblind-safe (viridis)"},
      {"Z.pal", false, Store::Value, "/data/colortables/Z.pal"},
      {"storm.pal", false, Store::Value, "/data/colortables/storm.pal"},
      {"Shared", false, Store::Value, "Shared"}};
  EXPECT_EQ(ref, ref_expected);
  const auto vel = palette_choices("VEL", palettes, files, folder, web);
  ASSERT_EQ(vel.size(), 5u);
  EXPECT_EQ(vel[1].label, "Colorblind-safe (blue/orange)");
  for (const char* moment : {"SW", "ZDR", "PHI", "KDP", "CC"}) {
    const auto c = palette_choices(moment, palettes, files, folder, web);
    ASSERT_EQ(c.size(), 4u) << moment;
    EXPECT_EQ(c[1].label, "Z.pal") << moment;
  }
  // A path in another folder with a listed file's name selects that entry.
  palettes["SW"] = "/elsewhere/storm.pal";
  auto sw = palette_choices("SW", palettes, files, folder, web);
  EXPECT_FALSE(sw[0].selected);
  EXPECT_FALSE(sw[1].selected);
  EXPECT_TRUE(sw[2].selected);
  // A kept file is selected by its whole name only.
  palettes["SW"] = "Shared";
  sw = palette_choices("SW", palettes, files, folder, web);
  EXPECT_TRUE(sw[3].selected);
  EXPECT_FALSE(sw[2].selected);
  // Without a folder a listed name stores nothing.
  const auto bare = palette_choices("SW", palettes, files, std::nullopt, web);
  EXPECT_EQ(bare[1].store, Store::Nothing);
  apply_palette_choice(palettes, "SW", bare[1]);
  EXPECT_EQ(palettes.at("SW"), "Shared");
  // Default removes the entry; again, it changes nothing.
  apply_palette_choice(palettes, "SW", sw[0]);
  EXPECT_FALSE(palettes.contains("SW"));
  apply_palette_choice(palettes, "SW", sw[0]);
  EXPECT_TRUE(palettes.empty());
}

class PalettesPageHarness : public ::testing::Test {
 protected:
  test_support::UiHarness ui{1280, 900};
  SettingsWindowState state;
  Settings s = default_settings();
  PalettesPageInput input;
  SettingsWindowOutcome out;

  void SetUp() override {
    state.page = SettingsPage::Palettes;
    state.palette_files = {"storm.pal"};
    state.palettes_scanned = true;
    input.folder = fs::path("/data/colortables");
    s.web_files = {{"Shared", "Product: BR\n"}};
  }
  std::function<void()> draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(380, 880));
      ImGui::Begin("Settings");
      out = draw_settings_and_apply(state, s, {}, 0, input);
      ImGui::End();
    };
  }
};

TEST_F(PalettesPageHarness, PicksStoreTheirValuesAndBrowseAsksForAFile) {
  ui.frame(draw());
  ui.frame(draw());
  EXPECT_TRUE(ui.find("Settings", "folder: /data/colortables"));
  for (const char* code : {"##pal_comboREF", "##pal_comboVEL", "##pal_comboCC"})
    EXPECT_TRUE(ui.find("Settings", code)) << code;
  ASSERT_TRUE(ui.pick("##pal_comboREF", "Colorblind-safe (viridis)", draw()));
  EXPECT_EQ(s.palettes.at("REF"), "builtin:Colorblind-safe (viridis)");
  ASSERT_TRUE(ui.pick("##pal_comboKDP", "storm.pal", draw()));
  EXPECT_EQ(s.palettes.at("KDP"), "/data/colortables/storm.pal");
  ASSERT_TRUE(ui.pick("##pal_comboCC", "Shared", draw()));
  EXPECT_EQ(s.palettes.at("CC"), "Shared");
  ASSERT_TRUE(ui.pick("##pal_comboREF", "Default", draw()));
  EXPECT_FALSE(s.palettes.contains("REF"));
  EXPECT_EQ(s.palettes.size(), 2u);

  // The click's frame answers with the moment; the frames around it with nothing.
  std::vector<std::string> asked;
  const auto watch = [&] {
    draw()();
    if (out.browse_palette) asked.push_back(*out.browse_palette);
  };
  ASSERT_TRUE(ui.click("Browse\u2026 ZDR", watch));
  EXPECT_EQ(asked, std::vector<std::string>{"ZDR"});
  EXPECT_EQ(s.palettes.size(), 2u);  // asking changes no choice
  ASSERT_TRUE(ui.click("\u27f3 Rescan folder", draw()));
  EXPECT_FALSE(state.palettes_scanned);
}

TEST_F(PalettesPageHarness, ALoadErrorStandsUnderItsMomentAsText) {
  // Paths may hold a '%': the line is text, never a format.
  input.errors[1] = "/data/colortables/100%s.pal: no Color lines";
  ui.frame(draw());
  ui.frame(draw());
  const auto error = ui.find("Settings", "\u26a0 /data/colortables/100%s.pal: no Color lines");
  ASSERT_TRUE(error);
  const auto vel = ui.find("Settings", "##pal_comboVEL");
  const auto sw = ui.find("Settings", "##pal_comboSW");
  ASSERT_TRUE(vel && sw);
  EXPECT_GT(error->min_y, vel->max_y);
  EXPECT_LT(error->max_y, sw->min_y);
  // The last moment's error stands under the last row, after the others.
  input.errors[6] = "cc.pal: not a regular file";
  ui.frame(draw());
  const auto cc_error = ui.find("Settings", "\u26a0 cc.pal: not a regular file");
  const auto cc = ui.find("Settings", "##pal_comboCC");
  ASSERT_TRUE(cc_error && cc);
  EXPECT_GT(cc_error->min_y, cc->max_y);
  EXPECT_TRUE(ui.find("Settings", "\u26a0 /data/colortables/100%s.pal: no Color lines"));
  // Without a data folder: no folder line.
  EXPECT_TRUE(ui.find("Settings", "folder: /data/colortables"));
  input.folder.reset();
  ui.frame(draw());
  EXPECT_FALSE(ui.find("Settings", "folder: /data/colortables"));
}

TEST(BasemapsPage, TemplateWarnings) {
  struct Case {
    const char* url;
    bool warns;
  };
  const Case cases[] = {{"", false},
                        {"https://tiles.example.com/{z}/{x}/{y}.png", false},
                        {"https://{z}{x}{y}", false},
                        {"https://t.example/{y}/{x}/{z}", false},
                        {"http://tiles.example.com/{z}/{x}/{y}.png", true},
                        {"HTTPS://tiles.example.com/{z}/{x}/{y}.png", true},
                        {"https://tiles.example.com/{z}/{x}.png", true},
                        {"https://", true},
                        {"{z}{x}{y}", true}};
  for (const auto& c : cases) EXPECT_EQ(custom_tile_template_warning(c.url), c.warns) << c.url;
  EXPECT_EQ(clamp_custom_tile_max_zoom(0), 1);
  EXPECT_EQ(clamp_custom_tile_max_zoom(19), 19);
  EXPECT_EQ(clamp_custom_tile_max_zoom(200), 22);
}

TEST(BasemapsPage, KeysTemplateAndZoomInTheHarness) {
  test_support::UiHarness ui{1280, 1400};
  SettingsWindowState state;
  state.page = SettingsPage::Basemaps;
  Settings s = default_settings();
  s.mapbox_key = "pk.secret";
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(380, 1400));
    ImGui::Begin("Settings");
    draw_settings_and_apply(state, s);
    ImGui::End();
  };
  ui.frame(draw);
  ui.frame(draw);
  const char* const captions[] = {"Mapbox access token",       "MapTiler API key",    "WeatherFlow Tempest token",
                                  "Weather Underground API key", "Synoptic Data token", "mPING API key",
                                  "Windy API key",             "AirNow API key"};
  for (const char* caption : captions) EXPECT_TRUE(ui.find("Settings", std::string("##") + caption)) << caption;
  // Only the key that holds something has a clear button, and it empties it.
  EXPECT_FALSE(ui.find("Settings", "Clear MapTiler API key"));
  ASSERT_TRUE(ui.click("Clear Mapbox access token", draw));
  EXPECT_EQ(s.mapbox_key, "");
  ui.frame(draw);
  EXPECT_FALSE(ui.find("Settings", "Clear Mapbox access token"));
  ASSERT_TRUE(ui.type_text("##Windy API key", "w1", draw));
  EXPECT_EQ(s.windy_key, "w1");
  EXPECT_TRUE(ui.find("Settings", "Clear Windy API key"));

  // The warning follows the template as it is typed; the text stays.
  const char* const warning = "Needs to be an https URL containing {z}, {x} and {y}.";
  EXPECT_FALSE(ui.find("Settings", warning));
  ASSERT_TRUE(ui.type_text("##custom tile url", "http://t.example/{z}/{x}/{y}.png", draw));
  EXPECT_EQ(s.custom_tile_url, "http://t.example/{z}/{x}/{y}.png");
  EXPECT_TRUE(ui.find("Settings", warning));
  ui.press_key(ImGuiKey_Enter, draw);  // the field lets go of its text
  s.custom_tile_url = "https://t.example/{z}/{x}/{y}.png";
  ui.frame(draw);
  EXPECT_FALSE(ui.find("Settings", warning));

  // Typed zooms beyond the range stay inside it.
  ASSERT_TRUE(ui.double_click("##custom tile max zoom", draw));
  ImGui::GetIO().AddInputCharactersUTF8("99");
  ui.frame(draw);
  ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_EQ(s.custom_tile_max_z, 22);
  ASSERT_TRUE(ui.type_text("##field mill url", "http://mill.local/latest.json", draw));
  EXPECT_EQ(s.field_mill_url, "http://mill.local/latest.json");
}

TEST(GeneralPage, TheLanguageModelKeyRow) {
  test_support::UiHarness ui{1280, 1200};
  SettingsWindowState state;
  Settings s = default_settings();
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(380, 1200));
    ImGui::Begin("Settings");
    draw_settings_and_apply(state, s);
    ImGui::End();
  };
  ui.frame(draw);
  ui.frame(draw);
  const auto field = ui.find("Settings", "##anthropic key");
  const auto background = ui.find("Settings", "Keep running in background when window closes");
  ASSERT_TRUE(field && background);
  EXPECT_GT(field->min_y, background->max_y);  // the last section of the page
  ASSERT_TRUE(ui.type_text("##anthropic key", "sk-ant-1", draw));
  EXPECT_EQ(s.anthropic_key, "sk-ant-1");
}

TEST(PluginRefreshField, TypedIntervalsStayInsideFiveToAnHour) {
  test_support::UiHarness ui;
  std::uint32_t refresh = 60;
  std::optional<LoadState> load = LoadState{false, 7};
  bool changed = false;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 200));
    ImGui::Begin("Plug-ins");
    changed = show_plugin_refresh_field(refresh, load);
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Plug-ins", "7 items"));
  struct Case {
    const char* typed;
    std::uint32_t stored;
  };
  for (const Case c : {Case{"2", 5}, Case{"7200", 3600}, Case{"90", 90}}) {
    ASSERT_TRUE(ui.double_click("##refresh", draw));
    ImGui::GetIO().AddInputCharactersUTF8(c.typed);
    ui.frame(draw);
    ui.press_key(ImGuiKey_Enter, draw);
    EXPECT_EQ(refresh, c.stored) << c.typed;
  }
  // A stored interval below the range shows as 5 and is left alone until edited.
  refresh = 0;
  ui.frame(draw);
  EXPECT_FALSE(changed);
  EXPECT_EQ(refresh, 0u);
  load = LoadState{true, std::nullopt};
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Plug-ins", "failed"));
  load.reset();
  ui.frame(draw);
  EXPECT_FALSE(ui.find("Plug-ins", "failed"));
  EXPECT_FALSE(ui.find("Plug-ins", "7 items"));
}

}  // namespace
}  // namespace gustline
