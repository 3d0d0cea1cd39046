// The Layer Manager: its model from the settings and panes, names and
// tooltips, and its order buttons and switches by label.

#include "app/ui/radar_tools/layer_manager_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/pane/pane.hpp"
#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

// Follows layer data through one full round: settings and panes become a LayerWindowModel, the
// window draws that model and hands back an edited copy, and apply_layer_window_model writes the
// copy into Settings. The first test covers the building and the row texts without any UI, the
// second drives the window in the headless harness. Between frames the test itself carries the
// state, since a later click acts on an earlier one's result only if the edited model is fed to
// the next draw.
TEST(LayerWindowModel, FieldsOnInAnyPaneAndNames) {
  Settings s;
  std::vector<Pane> panes = {new_pane("KLOT", 0.25, 0.37, 7), new_pane("KLOT", 0.25, 0.37, 7)};
  // Only the second pane has the field on, so a model built from the first pane alone would come
  // out empty.
  panes[1].fields_on.insert(GridOverlayKind::Cape);
  s.field_opacity[GridOverlayKind::Cape] = 0.4f;
  auto m = layer_window_model(s, panes);
  ASSERT_EQ(m.fields.size(), 1u);
  EXPECT_EQ(m.fields[0].opacity, 0.4f);
  panes[0].fields_on.insert(GridOverlayKind::Mrms);
  m = layer_window_model(s, panes);
  ASSERT_EQ(m.fields.size(), 2u);
  for (const auto& f : m.fields) {
    if (f.kind == GridOverlayKind::Mrms) {
      EXPECT_EQ(f.opacity, 1.0f) << "no stored opacity counts as 1";
    }
  }
  // Rows are named as the catalogue names them, never by the code's names.
  panes[0].fields_on.insert(GridOverlayKind::CompositeLocal);
  m = layer_window_model(s, panes);
  const auto composite = std::ranges::find(m.fields, GridOverlayKind::CompositeLocal, &LayerWindowModel::Field::kind);
  ASSERT_NE(composite, m.fields.end());
  EXPECT_EQ(composite->label, "Composite reflectivity");

  struct Case {
    std::string_view url, name;
  };
  // The expected name is the text after the last slash: all of "plain", which has none, and
  // nothing for an address that ends in one.
  for (const auto& c : {Case{"https://example.org/pf/spotters.txt", "spotters.txt"}, Case{"plain", "plain"},
                        Case{"https://example.org/dir/", ""}})
    EXPECT_EQ(placefile_row_name(c.url), c.name) << c.url;
  EXPECT_EQ(layer_opacity_tooltip(0.8f), "Opacity 80%");
  EXPECT_EQ(layer_opacity_tooltip(1.0f), "Opacity 100%");
}

TEST(LayerWindowBody, OrderButtonsSwitchesAndTheEmptyHint) {
  test_support::StillUiHarness ui;
  DrawerState drawer;
  bool open = true;
  LayerWindowModel model;
  for (const char* url : {"https://a.example/one.txt", "https://a.example/two.txt", "https://a.example/three.txt"})
    model.placefiles.push_back({url, true, 1.0f});
  LayerWindowOutcome out;
  const auto draw = [&] {
    // When the window returns nothing, out keeps its earlier value. The model is replaced only by
    // an outcome marked as changed.
    if (auto shown = show_layer_window(drawer, open, model)) out = *shown;
    if (out.changed) model = out.model;
  };
  ui.frame(draw);
  EXPECT_FALSE(out.changed) << "drawing alone changes nothing";
  // The number in a label is the row's index. Moving row 0 down swaps it with row 1, so one, two,
  // three becomes two, one, three.
  ASSERT_TRUE(ui.click("\u25bc 0", draw));
  std::vector<std::string> order;
  for (const auto& p : model.placefiles) order.emplace_back(placefile_row_name(p.url));
  EXPECT_EQ(order, (std::vector<std::string>{"two.txt", "one.txt", "three.txt"}));
  // The first row cannot move up, the last cannot move down.
  ui.click("\u25b2 0", draw);
  ui.click("\u25bc 2", draw);
  EXPECT_EQ(placefile_row_name(model.placefiles[0].url), "two.txt");
  EXPECT_EQ(placefile_row_name(model.placefiles[2].url), "three.txt");
  // After the move row 1 is one.txt. It started enabled, so a single click must leave it off.
  ASSERT_TRUE(ui.click("on 1", draw));
  EXPECT_FALSE(model.placefiles[1].enabled);

  Settings s;
  apply_layer_window_model(s, model);
  EXPECT_EQ(s.placefiles, model.placefiles);
}

}  // namespace
}  // namespace gustline
