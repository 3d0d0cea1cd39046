// The Hotkeys page: names of binding actions, the capture step over a
// frame's key presses as a table, the filter, and the page in the harness
// with keys pressed through the toolkit's input (a chord's modifier alone
// never ends a capture).

#include "app/ui/settings_window/hotkeys_page.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include "app/tests/ui/settings_drawn.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/settings_window/settings_window.hpp"

namespace gustline {
namespace {

namespace pa = palette_action;

// The GLFW key slots the window's backend writes (and the matcher reads).
constexpr int kHotkeysSlotA = 65, kHotkeysSlotF1 = 290, kHotkeysSlotLeftCtrl = 341;

std::vector<CommandEntry> hotkeys_catalogue() {
  CommandEntry velocity;
  velocity.title = "Velocity";
  velocity.action = pa::SetMoment{dezova::Moment::Velocity, false};
  CommandEntry settings;
  settings.title = "Settings";
  settings.action = pa::OpenWindow{WindowKind::Settings};
  return {velocity, settings};
}

std::size_t hotkeys_count_of(const std::vector<Binding>& b, const BindingAction& action) {
  return static_cast<std::size_t>(std::ranges::count_if(b, [&](const Binding& x) { return x.action == action; }));
}

const Binding* hotkeys_binding_of(const std::vector<Binding>& b, const BindingAction& action) {
  const auto it = std::ranges::find_if(b, [&](const Binding& x) { return x.action == action; });
  return it == b.end() ? nullptr : &*it;
}

KeyPress hotkeys_press(LogicalKey key, bool ctrl = false) {
  KeyPress p;
  p.key = key;
  p.modifiers.ctrl = p.modifiers.command = ctrl;
  return p;
}

TEST(HotkeysPage, ActionNames) {
  const auto catalogue = hotkeys_catalogue();
  struct Case {
    BindingAction action;
    const char* name;
  };
  const Case cases[] = {
      {ba::TiltUp{}, "Tilt up"},
      {ba::ToggleMute{}, "Mute audio alerts"},
      {ba::Palette{pa::SetMoment{dezova::Moment::Velocity, false}}, "Velocity"},
      {ba::Palette{pa::OpenWindow{WindowKind::Settings}}, "Settings"},
      // Not in the catalogue: the debug form, payload and all.
      {ba::Palette{pa::SetMoment{dezova::Moment::Velocity, true}}, "SetMoment(Velocity, true)"},
      {ba::Palette{pa::SetPanes{2}}, "SetPanes(2)"},
      {ba::Palette{pa::OpenWindow{WindowKind::Help}}, "OpenWindow(Help)"},
      {ba::Palette{pa::Reload{}}, "Reload"},
  };
  for (const auto& c : cases) EXPECT_EQ(binding_action_label(catalogue, c.action), c.name) << c.name;
  // The filter keeps the bindings' order: "tlt" finds both tilts and
  // neither "Alerts panel" (no t before its l) nor "Reload".
  const std::vector<Binding> some = {{{{}, LogicalKey::A}, ba::ToggleAlertPanel{}},
                                     {{{}, LogicalKey::PageUp}, ba::TiltUp{}},
                                     {{{}, LogicalKey::F5}, ba::Palette{pa::Reload{}}},
                                     {{{}, LogicalKey::PageDown}, ba::TiltDown{}}};
  const auto rows = binding_rows(some, "tlt", catalogue);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Tilt up");
  EXPECT_EQ(rows[1].name, "Tilt down");
  EXPECT_EQ(rows[0].index, 1u);
  EXPECT_EQ(rows[1].index, 3u);
  EXPECT_EQ(binding_rows(default_keyboard_shortcuts(), "", catalogue).size(), 25u);
}

TEST(HotkeysPage, CaptureStep) {
  const auto catalogue = hotkeys_catalogue();
  const BindingAction tilt_up = ba::TiltUp{};
  const BindingAction alerts = ba::ToggleAlertPanel{};
  const BindingAction panes = ba::Palette{pa::SetPanes{2}};
  struct Case {
    const char* what;
    BindingAction captured;
    std::vector<KeyPress> presses;
    bool clicked;
    bool still_capturing;
    std::optional<std::string> note;
    // The captured action's binding afterwards (none: unchanged list).
    std::optional<KeyboardShortcut> bound;
  };
  KeyboardShortcut a{{}, LogicalKey::A}, page_up{{}, LogicalKey::PageUp}, f6{{}, LogicalKey::F6};
  KeyboardShortcut ctrl_k{{}, LogicalKey::K};
  ctrl_k.modifiers.command = true;
  const Case cases[] = {
      {"nothing pressed: waits", tilt_up, {}, false, true, std::nullopt, std::nullopt},
      {"Escape: ends, binds nothing", tilt_up, {hotkeys_press(LogicalKey::Escape)}, false, false, std::nullopt,
       std::nullopt},
      {"a click anywhere: ends", tilt_up, {}, true, false, std::nullopt, std::nullopt},
      {"a stolen key", tilt_up, {hotkeys_press(LogicalKey::A)}, false, false, "Alerts panel", a},
      {"the key it has", tilt_up, {hotkeys_press(LogicalKey::PageUp)}, false, false, std::nullopt, page_up},
      {"Escape first, then a key", tilt_up,
       {hotkeys_press(LogicalKey::Escape), hotkeys_press(LogicalKey::A)}, false, false, "Alerts panel", a},
      {"Ctrl+K is the command modifier's K", tilt_up, {hotkeys_press(LogicalKey::K, true)}, false, false,
       "Search commands", ctrl_k},
      {"an action with no binding yet", panes, {hotkeys_press(LogicalKey::F6)}, false, false, std::nullopt, f6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto keybinds = default_keyboard_shortcuts();
    const auto before = keybinds;
    SettingsWindowState state;
    state.capture = c.captured;
    state.conflict_note = "old note";
    binding_capture_step(keybinds, state, c.presses, c.clicked, catalogue);
    EXPECT_EQ(state.capture.has_value(), c.still_capturing);
    if (!c.bound) {
      EXPECT_EQ(keybinds, before);
      EXPECT_EQ(state.conflict_note, "old note");
      continue;
    }
    EXPECT_EQ(state.conflict_note, c.note);
    ASSERT_EQ(hotkeys_count_of(keybinds, c.captured), 1u);
    EXPECT_EQ(hotkeys_binding_of(keybinds, c.captured)->shortcut, *c.bound);
    // No other binding keeps that key.
    EXPECT_EQ(std::ranges::count_if(keybinds, [&](const Binding& b) { return same_key_shortcut(b.shortcut, *c.bound); }),
              1);
  }
}

TEST(HotkeysPage, WhereTheRebindingLands) {
  const auto catalogue = hotkeys_catalogue();
  // A stolen key: the thief keeps its place, the loser has no binding left.
  {
    auto keybinds = default_keyboard_shortcuts();
    SettingsWindowState state;
    state.capture = ba::TiltUp{};
    const auto place = std::ranges::find_if(keybinds, [](const Binding& b) { return b.action == BindingAction{ba::TiltUp{}}; }) -
                       keybinds.begin();
    binding_capture_step(keybinds, state, std::vector{hotkeys_press(LogicalKey::A)}, false, catalogue);
    EXPECT_EQ(keybinds.size(), 24u);
    EXPECT_EQ(hotkeys_count_of(keybinds, ba::ToggleAlertPanel{}), 0u);
    // The removed binding stood after it, so its index is unchanged.
    EXPECT_EQ(keybinds[static_cast<std::size_t>(place)].action, BindingAction{ba::TiltUp{}});
  }
  // The key it already has: removed and appended, so it moves to the end.
  {
    auto keybinds = default_keyboard_shortcuts();
    SettingsWindowState state;
    state.capture = ba::TiltUp{};
    binding_capture_step(keybinds, state, std::vector{hotkeys_press(LogicalKey::PageUp)}, false, catalogue);
    EXPECT_EQ(keybinds.size(), 25u);
    EXPECT_EQ(keybinds.back().action, BindingAction{ba::TiltUp{}});
    EXPECT_FALSE(state.conflict_note);
  }
  // An action with two keys keeps one: the first takes the new key.
  {
    auto keybinds = default_keyboard_shortcuts();
    SettingsWindowState state;
    state.capture = ba::ToggleDrawer{};
    binding_capture_step(keybinds, state, std::vector{hotkeys_press(LogicalKey::F6)}, false, catalogue);
    std::vector<KeyboardShortcut> keys;
    for (const auto& b : keybinds)
      if (b.action == BindingAction{ba::ToggleDrawer{}}) keys.push_back(b.shortcut);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].logical_key, LogicalKey::F6);
    EXPECT_EQ(keys[1].logical_key, LogicalKey::L);
  }
}

struct HotkeysPageRig {
  test_support::UiHarness ui;
  SettingsWindowState state;
  Settings s = default_settings();
  std::vector<CommandEntry> catalogue = hotkeys_catalogue();
  HotkeysPageRig() { state.page = SettingsPage::Hotkeys; }
  void draw() {
    ImGui::SetNextWindowSize(ImVec2(380, 760));
    ImGui::Begin("Settings");
    draw_settings_and_apply(state, s, {}, 0, {}, catalogue, ui.frame_keys());
    ImGui::End();
  }
  test_support::UiHarness::Draw drawer() {
    return [this] { draw(); };
  }
  // A key slot down for a frame with Ctrl held or not, then up.
  void press_slot(int slot, bool ctrl) {
    ImGui::SetCurrentContext(ui.context());
    ImGui::GetIO().KeyCtrl = ctrl;
    ui.key(slot, true);
    ui.frame(drawer());
    ui.key(slot, false);
    ImGui::GetIO().KeyCtrl = false;
    ui.frame(drawer());
  }
};

TEST(HotkeysPage, CapturesAChordThroughTheToolkitsKeys) {
  HotkeysPageRig rig;
  const auto draw = rig.drawer();
  rig.ui.frame(draw);
  // The empty list is the defaults, and each row shows its key.
  ASSERT_EQ(rig.s.keybinds.size(), 25u);
  ASSERT_TRUE(rig.ui.find("Tilt up"));
  ASSERT_TRUE(rig.ui.find("Search commands"));

  ASSERT_TRUE(rig.ui.click("Tilt up shortcut", draw));
  ASSERT_EQ(rig.state.capture, BindingAction{ba::TiltUp{}});
  // Ctrl goes down first: it is no key press, the capture still waits.
  rig.press_slot(kHotkeysSlotLeftCtrl, true);
  EXPECT_EQ(rig.state.capture, BindingAction{ba::TiltUp{}});
  // Then K with Ctrl held: Ctrl+K, taken from "Search commands".
  rig.press_slot(kHotkeysSlotA + ('K' - 'A'), true);
  EXPECT_FALSE(rig.state.capture);
  const auto* bound = hotkeys_binding_of(rig.s.keybinds, ba::TiltUp{});
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->shortcut.logical_key, LogicalKey::K);
  EXPECT_TRUE(bound->shortcut.modifiers.command);
  EXPECT_EQ(shortcut_label(bound->shortcut), "Ctrl+K");
  EXPECT_EQ(hotkeys_count_of(rig.s.keybinds, ba::CommandSearch{}), 0u);
  EXPECT_TRUE(rig.ui.find("\u201cSearch commands\u201d lost that key and is now unbound."));
  EXPECT_FALSE(rig.ui.find("Search commands")) << "the action that lost its key has no row";

  // Escape while capturing binds nothing; a second click on the waiting
  // button ends the capture too.
  const auto before = rig.s.keybinds;
  ASSERT_TRUE(rig.ui.click("Tilt down shortcut", draw));
  EXPECT_FALSE(rig.state.conflict_note) << "a new capture clears the note";
  EXPECT_FALSE(rig.ui.find("\u201cSearch commands\u201d lost that key and is now unbound."));
  rig.ui.press_key(ImGuiKey_Escape, draw);
  EXPECT_FALSE(rig.state.capture);
  EXPECT_EQ(rig.s.keybinds, before);
  ASSERT_TRUE(rig.ui.click("Tilt down shortcut", draw));
  ASSERT_TRUE(rig.state.capture);
  ASSERT_TRUE(rig.ui.click("Tilt down shortcut", draw));
  EXPECT_FALSE(rig.state.capture);

  // "Reset to defaults" while capturing: the capture ends, and the next
  // frame shows the default table again.
  ASSERT_TRUE(rig.ui.click("Tilt down shortcut", draw));
  ASSERT_TRUE(rig.state.capture);
  ASSERT_TRUE(rig.ui.click("Reset to defaults", draw));
  EXPECT_FALSE(rig.state.capture);
  EXPECT_EQ(rig.s.keybinds, default_keyboard_shortcuts());
  EXPECT_TRUE(rig.ui.find("Search commands"));

  // A function key through its slot, and the filter narrowing the rows.
  ASSERT_TRUE(rig.ui.type_text("##binding filter", "tlt", draw));
  EXPECT_TRUE(rig.ui.find("Tilt up"));
  EXPECT_FALSE(rig.ui.find("Search commands"));
  ASSERT_TRUE(rig.ui.click("Tilt up shortcut", draw));
  rig.press_slot(kHotkeysSlotF1 + 5, false);
  ASSERT_TRUE(hotkeys_binding_of(rig.s.keybinds, ba::TiltUp{}));
  EXPECT_EQ(hotkeys_binding_of(rig.s.keybinds, ba::TiltUp{})->shortcut, (KeyboardShortcut{{}, LogicalKey::F6}));
}

}  // namespace
}  // namespace gustline
