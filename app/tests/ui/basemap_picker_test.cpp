// The basemap picker: groups and their order, locks without keys, the
// custom card only for a usable template, the previews asked for, and the
// cards in the harness (a locked card does nothing, an open one is chosen);
// the map's own popup: where it stands, and what a choice does to the record.

#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/widgets/basemap_picker.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/basemap_popup/basemap_popup_apply.hpp"
#include "app/ui/basemap_popup/basemap_popup_view.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

std::vector<BasemapKind> basemap_picker_test_kinds(const std::vector<BasemapPickerSection>& sections) {
  std::vector<BasemapKind> out;
  for (const auto& s : sections)
    for (const auto& c : s.cards) out.push_back(c.kind);
  return out;
}

const BasemapCardView* basemap_picker_test_card(const std::vector<BasemapPickerSection>& sections, BasemapKind k) {
  for (const auto& s : sections)
    for (const auto& c : s.cards)
      if (c.kind == k) return &c;
  return nullptr;
}

TEST(BasemapPicker, GroupsLocksAndTheCustomCard) {
  Settings s = default_settings();
  s.mapbox_key.clear();
  s.maptiler_key.clear();
  s.custom_tile_url.clear();
  const auto view = basemap_picker_view(BasemapKind::mapbox_dark, s);
  std::vector<std::string_view> titles;
  for (const auto& sec : view) titles.push_back(sec.title);
  EXPECT_EQ(titles, (std::vector<std::string_view>{"Vector", "Streets", "Satellite", "Terrain", "Other"}));
  EXPECT_EQ(view[0].cards.front().kind, BasemapKind::dark);
  // "Other" without a custom template: none and auto.
  EXPECT_EQ(basemap_picker_test_kinds({view[4]}),
            (std::vector<BasemapKind>{BasemapKind::none, BasemapKind::automatic}));
  std::size_t locked = 0;
  for (const auto& sec : view)
    for (const auto& c : sec.cards)
      if (!c.enabled) {
        ++locked;
        EXPECT_EQ(c.lock_text, is_mapbox_kind(c.kind) ? "Needs a Mapbox access token (Settings)"
                                                      : "Needs a MapTiler API key (Settings)");
      }
  EXPECT_EQ(locked, 14u);
  // The current map is drawn selected even when it is locked.
  const auto* current = basemap_picker_test_card(view, BasemapKind::mapbox_dark);
  ASSERT_TRUE(current);
  EXPECT_TRUE(current->selected);
  EXPECT_FALSE(current->enabled);
  EXPECT_EQ(basemap_card_label(BasemapKind::satellite), "USGS");
  EXPECT_EQ(basemap_card_label(BasemapKind::usgs_imagery_topo), "Imagery Topo");
  EXPECT_EQ(basemap_picker_order().size(), kBasemapKindCount);

  struct Case {
    const char* url;
    bool shown;
  };
  const Case cases[] = {
      {"https://tiles.example/{z}/{x}/{y}.png", true},
      {"http://tiles.example/{z}/{x}/{y}.png", false},
      {"https://tiles.example/{z}/{x}.png", false},
      {"https:/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    s.custom_tile_url = c.url;
    const auto kinds = basemap_picker_test_kinds(basemap_picker_view(BasemapKind::dark, s));
    EXPECT_EQ(std::ranges::find(kinds, BasemapKind::custom) != kinds.end(), c.shown) << c.url;
  }
  s.mapbox_key = "pk.token";
  s.maptiler_key = "key";
  for (const auto& sec : basemap_picker_view(BasemapKind::dark, s))
    for (const auto& c : sec.cards) EXPECT_TRUE(c.enabled) << basemap_key(c.kind);
}

TEST(BasemapPickerBody, LockedCardsDoNothingAndPreviewsAreAskedForPaintedCards) {
  Settings s = default_settings();
  s.mapbox_key.clear();
  s.maptiler_key.clear();
  int fake_texture = 0;
  const BasemapThumbnailLookup lookup = [&](BasemapKind k) -> void* {
    return k == BasemapKind::osm ? &fake_texture : nullptr;
  };
  const auto view = basemap_picker_view(BasemapKind::dark, s, lookup);
  const auto* osm = basemap_picker_test_card(view, BasemapKind::osm);
  ASSERT_TRUE(osm);
  EXPECT_FALSE(osm->drawn_preview);
  EXPECT_TRUE(basemap_picker_test_card(view, BasemapKind::opentopo)->drawn_preview);
  EXPECT_TRUE(basemap_picker_test_card(view, BasemapKind::liberty)->drawn_preview);

  test_support::UiHarness ui(800, 1200);
  BasemapPickerOutcome last;
  std::optional<BasemapKind> chosen;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({480, 1100});
    ImGui::Begin("picker");
    // Tall enough for the Vector and Streets groups; Terrain lies below it.
    ImGui::BeginChild("cards", {460, 1000});
    last = show_basemap_picker(view);
    ImGui::EndChild();
    ImGui::End();
    if (last.chosen) chosen = last.chosen;
  };
  ui.frame(draw);
  // Cards wrap at the width: four to a row of 460.
  const auto dark = ui.find("picker", "basemap Dark");
  const auto bright = ui.find("picker", "basemap Bright");
  const auto positron = ui.find("picker", "basemap Positron");
  ASSERT_TRUE(dark && bright && positron);
  EXPECT_EQ(bright->min_y, dark->min_y);
  EXPECT_GT(positron->min_y, dark->min_y);
  // Only painted tile cards without their preview are asked for: not the
  // vector drawings, not the one whose tile is there, none scrolled away.
  EXPECT_EQ(std::ranges::find(last.wanted_previews, BasemapKind::osm), last.wanted_previews.end());
  EXPECT_EQ(std::ranges::find(last.wanted_previews, BasemapKind::dark), last.wanted_previews.end());
  EXPECT_NE(std::ranges::find(last.wanted_previews, BasemapKind::carto_positron), last.wanted_previews.end());
  EXPECT_EQ(std::ranges::find(last.wanted_previews, BasemapKind::esri_ocean), last.wanted_previews.end());
  ASSERT_TRUE(ui.click("basemap Mapbox Streets", draw));
  EXPECT_FALSE(chosen);
  ASSERT_TRUE(ui.click("basemap Streets", draw));
  EXPECT_EQ(chosen, BasemapKind::osm);
}

TEST(BasemapPopupView, StandsBesideTheButtonColumnWithThePanesBackgroundSelected) {
  const Settings s = default_settings();
  struct Case {
    BasemapPopupViewport viewport;
    float right, top, cards_height;
  };
  const Case cases[] = {
      // Right of it the button column (1162 to 1206) and the colour bar's labels.
      {{0, 0, 1280, 800}, 1154, 44, 636},
      {{100, 50, 1000, 300}, 974, 94, 200},  // a short window: the cards keep 200 points
  };
  for (const Case& c : cases) {
    const BasemapPopupView v = basemap_popup_view(BasemapKind::osm, s, c.viewport);
    EXPECT_FLOAT_EQ(v.right, c.right) << c.viewport.width;
    EXPECT_FLOAT_EQ(v.top, c.top) << c.viewport.width;
    EXPECT_FLOAT_EQ(v.cards_height, c.cards_height) << c.viewport.height;
  }
  const BasemapPopupView v = basemap_popup_view(BasemapKind::osm, s, {0, 0, 1280, 800});
  std::vector<BasemapKind> selected;
  for (const auto& section : v.picker)
    for (const auto& card : section.cards)
      if (card.selected) selected.push_back(card.kind);
  EXPECT_EQ(selected, std::vector<BasemapKind>{BasemapKind::osm});
  EXPECT_EQ(basemap_picker_test_kinds(v.picker), basemap_picker_test_kinds(basemap_picker_view(BasemapKind::osm, s)));
}

// A card chosen is the active pane's background and the saved one, and
// shuts the popup; previews alone leave it open and the map as it was.
TEST(BasemapPopupApply, AChoiceSetsTheActivePaneAndTheSettingAndShutsThePopup) {
  TestRecord app({.panes = {"KLOT", "KTLX"}});
  app.active_pane = 1;
  app.ui->basemap_popup->open = true;
  const BasemapKind first = app.panes[0].basemap, second = app.panes[1].basemap;
  const std::string saved = app.settings.basemap;
  apply_basemap_popup_outcome(app, app, app, app, {std::nullopt, {BasemapKind::osm}});
  EXPECT_TRUE(app.ui->basemap_popup->open);
  EXPECT_EQ(app.panes[1].basemap, second);
  EXPECT_EQ(app.settings.basemap, saved);
  const BasemapKind chosen = second == BasemapKind::esri_topo ? BasemapKind::osm : BasemapKind::esri_topo;
  apply_basemap_popup_outcome(app, app, app, app, {chosen, {}});
  EXPECT_FALSE(app.ui->basemap_popup->open);
  EXPECT_EQ(app.panes[1].basemap, chosen);
  EXPECT_EQ(app.panes[0].basemap, first);
  EXPECT_EQ(app.settings.basemap, basemap_key(chosen));
}

}  // namespace
}  // namespace gustline
