// The placefile and plug-in manager: its rules on the records directly, and
// its drawing driven like a user in the headless UI harness.

#include "app/ui/placefile_manager/placefile_manager_apply.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/state/feed_stores.hpp"
#include "app/tests/ui_harness.hpp"

namespace {

using namespace gustline;

// Tests how placefiles and plug-ins are added, switched, removed and shown with their load state.
// The rules are called on plain vectors, while the drawing runs in a headless harness, where a
// view goes in and a list of edits comes out. A separate apply step turns those edits, in order,
// into changes of the settings and of the typed texts in the buffers. Rows and loaded layers are
// joined by a key, the address of a placefile or "plugin:" and the name of a plug-in, so the two
// strings must match exactly.
TEST(PlacefileManagerRules, StatusMatchingAndLabels) {
  // Sources may repeat, as the first and third rows do. The last two values are the item count and
  // whether loading has ended; a failed layer counts as ended too.
  const std::vector<PlacefileLayerStatus> statuses = {
      {"https://a.example/pf.txt", "Storms", std::nullopt, 12, true},
      {"plugin:hail", "", std::string("hail exited with exit code: 3: no key"), 0, true},
      {"https://a.example/pf.txt", "Second copy", std::nullopt, 1, true},
      {"https://b.example/pf.txt", "", std::nullopt, 0, false},
  };
  EXPECT_EQ(find_layer_status(statuses, "https://a.example/pf.txt"), &statuses[0]);  // the first match
  EXPECT_EQ(find_layer_status(statuses, plugin_layer_key("hail")), &statuses[1]);
  // The lookup neither folds case nor trims: a capital letter or a leading blank makes it another
  // key, and the answer is nullptr.
  EXPECT_EQ(find_layer_status(statuses, "https://A.example/pf.txt"), nullptr);
  EXPECT_EQ(find_layer_status(statuses, " https://a.example/pf.txt"), nullptr);
  EXPECT_EQ(find_layer_status(statuses, "plugin:Hail"), nullptr);

  // A missing status gives an empty text, so the result of a failed lookup can be passed straight
  // in.
  EXPECT_EQ(layer_status_text(nullptr), "");
  EXPECT_EQ(layer_status_text(&statuses[0]), "12 items");
  // The error wins over the loaded flag; otherwise this row would read as having 0 items.
  EXPECT_EQ(layer_status_text(&statuses[1]), "failed");
  EXPECT_EQ(layer_status_text(&statuses[3]), "loading\xE2\x80\xA6");
  EXPECT_EQ(placefile_row_title(&statuses[0]), "Storms");
  EXPECT_EQ(placefile_row_title(&statuses[3]), "(untitled)");
  EXPECT_EQ(placefile_row_title(nullptr), "(untitled)");
  EXPECT_EQ(plugin_command_line({"x", "/opt/x/run", {"--site", "KTLX"}, 60, true}), "/opt/x/run --site KTLX");
  // The blank after the command is there even when no arguments follow.
  EXPECT_EQ(plugin_command_line({"x", "run", {}, 60, true}), "run ");
}

TEST(PlacefileManagerRules, AddingPlacefiles) {
  std::vector<PlacefileConfig> list = {{"https://a.example/pf.txt", false, 0.5f}};
  struct Case {
    std::string_view url;
    bool allowed;
  };
  for (const auto& c : std::vector<Case>{{"https://b.example/pf.txt  ", true},
                                         {"http://b.example/pf.txt", true},
                                         {"https://a.example/pf.txt ", false},  // already there, once trimmed
                                         {" https://b.example/pf.txt", false},  // must begin with http
                                         {"httpfoo", false},
                                         {"HTTPS://b.example/pf.txt", false},  // the prefix is case-sensitive
                                         {"http://", false},
                                         {"file:///etc/passwd", false},
                                         {"", false}})
    EXPECT_EQ(can_add_placefile(c.url, list), c.allowed) << c.url;

  std::string typed = "https://b.example/pf.txt \t";
  ASSERT_TRUE(add_placefile(typed, list));
  // The text is passed by reference and emptied only when the add succeeds.
  EXPECT_EQ(typed, "");
  ASSERT_EQ(list.size(), 2u);
  // The stored address is the trimmed one, and a new entry starts enabled with 1.0f.
  EXPECT_EQ(list[1], (PlacefileConfig{"https://b.example/pf.txt", true, 1.0f}));
  typed = "https://b.example/pf.txt";
  EXPECT_FALSE(add_placefile(typed, list));
  EXPECT_EQ(typed, "https://b.example/pf.txt");  // refused: kept for editing
}

TEST(PlacefileManagerRules, AddingPlugins) {
  std::vector<PluginConfig> list = {{"hail", "/opt/hail", {}, 30, false}};
  // The name is trimmed before it is compared, so " hail " counts as taken.
  EXPECT_FALSE(can_add_plugin(" hail ", "x", list));
  EXPECT_FALSE(can_add_plugin("  ", "x", list));
  EXPECT_FALSE(can_add_plugin("wind", " \t", list));
  // Names differ by case: "Hail" may stand beside "hail".
  EXPECT_TRUE(can_add_plugin("Hail", "x", list));

  // The name loses its outer blanks but keeps the inner one. The command is split at white space,
  // where a run of blanks or a tab is one break: the first word becomes the command and the other
  // three its arguments.
  std::string name = " wind cores ", command = "  python3   /home/me/wind.py --site\tKTLX ";
  ASSERT_TRUE(add_plugin(name, command, list));
  EXPECT_EQ(name, "");
  EXPECT_EQ(command, "");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1],
            (PluginConfig{"wind cores", "python3", {"/home/me/wind.py", "--site", "KTLX"}, 60, true}));
  // No quoting: quotes stay inside the words.
  name = "q";
  command = "run \"two words\"";
  ASSERT_TRUE(add_plugin(name, command, list));
  // Split at the blank between the quotes, the text gives two arguments, each holding one quote
  // character.
  EXPECT_EQ(list[2].args, (std::vector<std::string>{"\"two", "words\""}));

  // Unicode white space separates and trims as ASCII blanks do.
  name = "\xE2\x80\x83radar\xE2\x80\x83";                                   // em spaces
  command = "python3\xC2\xA0\xC2\xA0/a/b.py\xE3\x80\x80--x 1\xE2\x80\xA8";  // no-break, ideographic, line separator
  ASSERT_TRUE(add_plugin(name, command, list));
  EXPECT_EQ(list[3], (PluginConfig{"radar", "python3", {"/a/b.py", "--x", "1"}, 60, true}));
  EXPECT_FALSE(can_add_plugin("radar\xC2\xA0", "x", list)) << "the trimmed name is taken";

  std::vector<int> items = {1, 2, 3};
  // No request, or an index past the end such as 7 for three items, leaves the list alone; index 1
  // then takes out the value 2.
  apply_remove_request(items, std::nullopt);
  apply_remove_request(items, 7);
  EXPECT_EQ(items.size(), 3u);
  apply_remove_request(items, 1);
  EXPECT_EQ(items, (std::vector<int>{1, 3}));
}

// Holds the settings, typed texts and load states that a test's frames share. Tests may change
// them between frames, and the next frame draws what they hold by then.
class PlacefileManagerDrawer : public ::testing::Test {
 protected:
  test_support::UiHarness ui{1280, 900};
  Settings settings = default_settings();
  PlacefileManagerBuffers buffers;
  std::vector<PlacefileLayerStatus> statuses;

  void SetUp() override {
    settings.placefiles = {{"https://a.example/1.txt", true, 1.0f},
                           {"https://a.example/2.txt", true, 1.0f},
                           {"https://a.example/3.txt", false, 1.0f},
                           {"https://a.example/4.txt", true, 1.0f}};
    settings.plugins = {{"hail", "/opt/hail", {"--fast"}, 60, true}, {"wind", "/opt/wind", {}, 120, true}};
    // The statuses are out of step with the rows on purpose: two placefiles and the wind plug-in
    // have none, and the last status has no row.
    statuses = {{"https://a.example/1.txt", "One", std::nullopt, 12, true},
                {"plugin:hail", "", std::string("/opt/hail exited with exit code: 3: no key"), 0, true},
                {"https://a.example/3.txt", "", std::string("HTTP status client error"), 0, true},
                {"https://elsewhere.example/x.txt", "Orphan", std::nullopt, 5, true}};
  }
  // Returns a new closure on each call, but every one works on the fixture's own members, so edits
  // carry over from one call to the next.
  std::function<void()> draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(520, 880));
      ImGui::Begin("Placefile Manager");
      // The buffers go in twice: through the view, to be read, and directly, so that the text
      // fields can write to them.
      const auto outcome =
          draw_placefile_manager(placefile_manager_view(settings, statuses, buffers), buffers);
      ImGui::End();
      // Runs after the window is closed, so no row is added or removed while the rows are being
      // drawn.
      apply_placefile_manager_outcome(settings, buffers, outcome);
    };
  }
};

TEST_F(PlacefileManagerDrawer, RowsShowTheirOwnLayersOnly) {
  ui.frame(draw());
  // Placefile 1 loaded, placefile 3 failed; 2 and 4 have no layer yet; the
  // orphan layer is not shown. The hail plug-in's error stands under its row.
  EXPECT_TRUE(ui.find("status: 12 items"));
  EXPECT_TRUE(ui.find("status: failed"));
  EXPECT_FALSE(ui.find("status: 5 items"));
  // A row without a status shows no "loading…"; that text needs a status that has not finished.
  EXPECT_FALSE(ui.find("status: loading\xE2\x80\xA6"));
  const auto error = ui.find("error: /opt/hail exited with exit code: 3: no key");
  ASSERT_TRUE(error);
  // The labels carry the row's index from zero, so "plugin 0" is hail and "plugin 1" is wind.
  const auto hail_remove = ui.find("\xE2\x9C\x96##plugin 0");
  const auto wind_remove = ui.find("\xE2\x9C\x96##plugin 1");
  ASSERT_TRUE(hail_remove && wind_remove);
  // Screen y grows downwards, so a larger min_y means lower on the screen.
  EXPECT_GT(error->min_y, hail_remove->max_y);  // under the hail row, above the wind row
  EXPECT_LT(error->max_y, wind_remove->min_y);
  // A failed placefile says why under its row, as a plug-in does.
  const auto placefile_error = ui.find("error: HTTP status client error");
  ASSERT_TRUE(placefile_error);
  const auto third_remove = ui.find("\xE2\x9C\x96##placefile 2");
  const auto fourth_remove = ui.find("\xE2\x9C\x96##placefile 3");
  ASSERT_TRUE(third_remove && fourth_remove);
  // Measured from the top of the third row's button, not its bottom as for the plug-in above.
  EXPECT_GT(placefile_error->min_y, third_remove->min_y);
  EXPECT_LT(placefile_error->max_y, fourth_remove->min_y);

  // With nothing configured the section still draws its add rows.
  settings.placefiles.clear();
  settings.plugins.clear();
  ui.frame(draw());
  EXPECT_TRUE(ui.find("Add##placefile"));
  EXPECT_TRUE(ui.find("Add##plugin"));
  EXPECT_FALSE(ui.find("\xE2\x9C\x96##placefile 0"));
}

TEST_F(PlacefileManagerDrawer, RemoveAddAndEnableLikeAUser) {
  ui.frame(draw());
  ASSERT_TRUE(ui.click("\xE2\x9C\x96##placefile 2", draw()));
  ASSERT_EQ(settings.placefiles.size(), 3u);
  // The entry after the removed one moves up, so index 2 now holds 4.txt.
  EXPECT_EQ(settings.placefiles[2].url, "https://a.example/4.txt");
  EXPECT_EQ(settings.placefiles[1].url, "https://a.example/2.txt");
  // Placefile and plug-in rows are numbered separately; removing placefile 2 touches no plug-in.
  EXPECT_EQ(settings.plugins.size(), 2u);

  ASSERT_TRUE(ui.click("\xE2\x9C\x96##plugin 0", draw()));
  ASSERT_EQ(settings.plugins.size(), 1u);
  EXPECT_EQ(settings.plugins[0].name, "wind");

  ASSERT_TRUE(ui.click("##enabled placefile 0", draw()));
  EXPECT_FALSE(settings.placefiles[0].enabled);

  // The add buttons do nothing while their rows are not ready.
  buffers.new_url = "ftp://x.example/pf.txt";
  ASSERT_TRUE(ui.click("Add##placefile", draw()));
  // The press on a row that is not ready is still sent, but the list keeps its three entries.
  EXPECT_EQ(settings.placefiles.size(), 3u);
  buffers.new_url = "https://new.example/pf.txt";
  ASSERT_TRUE(ui.click("Add##placefile", draw()));
  ASSERT_EQ(settings.placefiles.size(), 4u);
  EXPECT_EQ(settings.placefiles[3].url, "https://new.example/pf.txt");
  EXPECT_EQ(buffers.new_url, "");

  buffers.new_plugin_name = "wind";
  buffers.new_plugin_command = "/opt/wind2";
  ASSERT_TRUE(ui.click("Add##plugin", draw()));
  EXPECT_EQ(settings.plugins.size(), 1u);  // the name is taken
  // Only the name is changed. The command typed before was kept through the refusal, which is why
  // the add below stores /opt/wind2.
  buffers.new_plugin_name = "cells";
  ASSERT_TRUE(ui.click("Add##plugin", draw()));
  ASSERT_EQ(settings.plugins.size(), 2u);
  EXPECT_EQ(settings.plugins[1].command, "/opt/wind2");
  EXPECT_EQ(buffers.new_plugin_command, "");
}

}  // namespace

namespace {

// The body only answers: what the user does comes back as edit records in
// the order the rows are drawn, and the settings stay as they were. Only the
// typed texts (the fields' own state) change inside the draw.
TEST_F(PlacefileManagerDrawer, DrawAnswersWithEditsAndChangesNothing) {
  std::vector<PlacefileManagerEdit> edits;
  // The same window as the fixture's draw(), but the outcome is collected and not applied.
  const auto answer = [this, &edits] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(520, 880));
    ImGui::Begin("Placefile Manager");
    const auto out = draw_placefile_manager(placefile_manager_view(settings, statuses, buffers), buffers);
    ImGui::End();
    // Each frame returns its own outcome, so the edits are appended to keep those of earlier
    // frames.
    edits.insert(edits.end(), out.edits.begin(), out.edits.end());
  };
  const Settings before = settings;
  ui.frame(answer);
  ASSERT_TRUE(ui.click("##enabled placefile 0", answer));
  // Nothing is applied in between, so the indices keep their first meaning throughout: 2 is still
  // 3.txt, and plug-in 0 further down is still hail.
  ASSERT_TRUE(ui.click("\xE2\x9C\x96##placefile 2", answer));
  ASSERT_TRUE(ui.click("##enabled plugin 1", answer));
  ASSERT_TRUE(ui.type_text("##new placefile url", "https://new.example/pf.txt", answer));
  EXPECT_EQ(buffers.new_url, "https://new.example/pf.txt");
  // The view is built anew in each frame, so the address typed above has made the button ready by
  // now.
  ASSERT_TRUE(ui.click("Add##placefile", answer));
  ASSERT_TRUE(ui.type_text("##new plugin name", "cells", answer));
  ASSERT_TRUE(ui.type_text("##new plugin command", "/opt/cells --all", answer));
  ASSERT_TRUE(ui.click("Add##plugin", answer));
  ASSERT_TRUE(ui.click("\xE2\x9C\x96##plugin 0", answer));

  EXPECT_EQ(settings, before);
  namespace e = placefile_edit;
  // One edit for each click, in the order of the clicks. The enable edits carry the new value, not
  // a request to toggle, and the add edits carry the typed text itself.
  EXPECT_EQ(edits, (std::vector<PlacefileManagerEdit>{
                       e::SetPlacefileEnabled{0, false}, e::RemovePlacefile{2}, e::SetPluginEnabled{1, false},
                       e::AddPlacefile{"https://new.example/pf.txt"},
                       e::AddPlugin{"cells", "/opt/cells --all"}, e::RemovePlugin{0}}));
  // The texts stay until an accepted add is applied.
  EXPECT_EQ(buffers.new_plugin_name, "cells");
}

TEST(PlacefileManagerApply, EditsInOrderAndWhatTheRulesRefuse) {
  Settings settings = default_settings();
  settings.placefiles = {{"https://a.example/1.txt", true, 1.0f}, {"https://a.example/2.txt", true, 1.0f}};
  settings.plugins = {{"hail", "/opt/hail", {}, 60, true}};
  // The address and the name both repeat configured entries, so the matching add edits below must
  // be refused.
  PlacefileManagerBuffers buffers{"https://a.example/2.txt", "hail", "/opt/other"};
  namespace e = placefile_edit;
  // Out of range, already there, a taken name: nothing changes, the typed
  // texts stay for editing.
  const Settings before = settings;
  // Index 2 for two placefiles and index 1 for one plug-in are the first that do not fit, which
  // tests the very edge of the range check.
  apply_placefile_manager_outcome(
      settings, buffers,
      {{e::SetPlacefileEnabled{2, false}, e::RemovePlacefile{5}, e::AddPlacefile{"https://a.example/2.txt"},
        e::SetPluginEnabled{1, false}, e::SetPluginRefresh{1, 30}, e::RemovePlugin{1},
        e::AddPlugin{"hail", "/opt/other"}}});
  EXPECT_EQ(settings, before);
  EXPECT_EQ(buffers.new_url, "https://a.example/2.txt");
  EXPECT_EQ(buffers.new_plugin_name, "hail");

  // Each index refers to the list as the edits before it left it. 2.txt is switched off at index
  // 1, then the removal of index 0 moves it to 0, still off; the other way round, index 1 would no
  // longer fit and the switch would be lost. Of the two adds, the one with a leading blank is
  // refused and the one with a trailing blank is trimmed and kept.
  apply_placefile_manager_outcome(
      settings, buffers,
      {{e::SetPlacefileEnabled{1, false}, e::RemovePlacefile{0}, e::AddPlacefile{" https://b.example/pf.txt"},
        e::AddPlacefile{"https://b.example/pf.txt "}, e::SetPluginRefresh{0, 300},
        e::SetPluginEnabled{0, false}, e::AddPlugin{"wind", "/opt/wind --fast"}}});
  ASSERT_EQ(settings.placefiles.size(), 2u);
  EXPECT_EQ(settings.placefiles[0], (PlacefileConfig{"https://a.example/2.txt", false, 1.0f}));
  EXPECT_EQ(settings.placefiles[1], (PlacefileConfig{"https://b.example/pf.txt", true, 1.0f}));
  // The buffer still held the address of 2.txt, not the one in the edit: an accepted add empties
  // the field whatever it contains.
  EXPECT_EQ(buffers.new_url, "");
  ASSERT_EQ(settings.plugins.size(), 2u);
  // Both edits of plug-in 0 have taken effect: the refresh went from 60 to 300 and the plug-in is
  // off.
  EXPECT_EQ(settings.plugins[0], (PluginConfig{"hail", "/opt/hail", {}, 300, false}));
  // An added plug-in starts enabled with a refresh of 60.
  EXPECT_EQ(settings.plugins[1], (PluginConfig{"wind", "/opt/wind", {"--fast"}, 60, true}));
  EXPECT_EQ(buffers.new_plugin_name, "");
  EXPECT_EQ(buffers.new_plugin_command, "");
}

// The application's layers as the body sees them: a plug-in's layer is
// keyed by the plug-in's name, a placefile's by its address.
TEST(PlacefileManagerApply, LayerStatusesOfTheRecord) {
  Settings settings = default_settings();
  settings.plugins = {{"hail", "/opt/hail", {}, 60, true}};
  dezova::Placefile storms;
  storms.title = "Storms";
  // Three empty items are enough, since only their number reaches the status.
  storms.items.resize(3);
  std::vector<PlacefileLayer> layers(4);
  layers[0].key = "https://a.example/1.txt";
  layers[0].payload = std::make_shared<const dezova::Placefile>(storms);
  layers[0].loaded = true;
  layers[1].key = "plugin:hail";  // the plug-in layer key
  // This layer has no payload, so the conversion must cope without one to take a title or a count
  // from.
  layers[1].loaded = true;
  layers[1].error = "hail exited with exit code: 3";
  layers[2].key = "https://a.example/2.txt";  // asked for, still loading
  // Apart from the key, started_at is all that sets this layer apart from layers[3], so it alone
  // decides that this one gets a status.
  layers[2].started_at = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  layers[3].key = "https://a.example/off.txt";  // switched off before it was ever asked for
  const auto statuses = placefile_layer_statuses(settings, layers);
  ASSERT_EQ(statuses.size(), 3u) << "a source never asked for has no load state";
  EXPECT_EQ(statuses[0].source, "https://a.example/1.txt");
  EXPECT_EQ(statuses[0].title, "Storms");
  EXPECT_EQ(statuses[0].item_count, 3u);
  EXPECT_EQ(layer_status_text(&statuses[0]), "3 items");
  EXPECT_EQ(statuses[1].source, "plugin:hail");
  EXPECT_EQ(layer_status_text(&statuses[1]), "failed");
  // Asked for but not loaded, and without an error, so neither a count nor a failure is shown.
  EXPECT_EQ(layer_status_text(&statuses[2]), "loading\xE2\x80\xA6");
  // The lookup returns a null pointer here, so a row for this address would show an empty status.
  EXPECT_FALSE(find_layer_status(statuses, "https://a.example/off.txt"));
}

}  // namespace
