// Key bindings: the default table, the pure match over a frame's presses,
// each binding action on a record, and presses through the toolkit's input
// into the bound actions with the UI harness.

#include "app/actions/key_actions.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <string>

#include "app/frame/key_run.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

namespace ba = binding_action;
namespace pa = palette_action;

// A held Ctrl sets both flags. The default K binding asks for command and not for ctrl, and a
// press carrying both must still match it.
KeyPress key_press(LogicalKey k, bool ctrl = false) {
  KeyPress p{k, {}};
  p.modifiers.ctrl = p.modifiers.command = ctrl;
  return p;
}

TEST(KeyBindingTable, DefaultsInOrder) {
  const auto table = default_keyboard_shortcuts();
  ASSERT_EQ(table.size(), 25u);
  EXPECT_EQ(table[0].shortcut.logical_key, LogicalKey::Num1);
  const BindingAction vel = ba::Palette{pa::SetMoment{dezova::Moment::Velocity, false}};
  const BindingAction cc = ba::Palette{pa::SetMoment{dezova::Moment::CorrelationCoefficient, false}};
  EXPECT_EQ(table[1].action, vel);
  EXPECT_EQ(table[6].action, cc);
  EXPECT_EQ(table[10].action, BindingAction{ba::Palette{pa::Reload{}}});
  EXPECT_EQ(table[22].shortcut.logical_key, LogicalKey::Questionmark);
  const BindingAction help = ba::Palette{pa::OpenWindow{WindowKind::Help}};
  EXPECT_EQ(table[23].action, help);
  // The bound stops one short of the end: entries 0 to 23 carry no modifier, and the last one,
  // index 24, is the K chord checked below.
  for (std::size_t i = 0; i + 1 < table.size(); ++i) EXPECT_EQ(table[i].shortcut.modifiers, Modifiers{}) << i;
  EXPECT_EQ(table[24].shortcut.logical_key, LogicalKey::K);
  EXPECT_TRUE(table[24].shortcut.modifiers.command);
  EXPECT_FALSE(table[24].shortcut.modifiers.ctrl);
}

// The match does two things at once: it returns the actions and removes the presses it used from
// the list it was given. Each case therefore names both the actions and what must be left over for
// others.
TEST(KeyBindingMatch, TakesMatchedPressesAndKeepsTheRest) {
  const auto table = default_keyboard_shortcuts();
  struct Case {
    const char* name;
    std::vector<KeyPress> presses;
    std::vector<BindingAction> actions;
    std::vector<KeyPress> left;
  };
  const Case cases[] = {
      {"none", {}, {}, {}},
      {"unbound key stays", {key_press(LogicalKey::Q)}, {}, {key_press(LogicalKey::Q)}},
      {"Ctrl+K is not K", {key_press(LogicalKey::K, true)}, {ba::CommandSearch{}}, {}},
      {"plain K is not Ctrl+K", {key_press(LogicalKey::K)}, {}, {key_press(LogicalKey::K)}},
      {"Ctrl+L is not L", {key_press(LogicalKey::L, true)}, {}, {key_press(LogicalKey::L, true)}},
      // Press order, not binding order.
      {"two in press order",
       {key_press(LogicalKey::ArrowRight), key_press(LogicalKey::Num2)},
       {ba::StepForward{}, ba::Palette{pa::SetMoment{dezova::Moment::Velocity, false}}},
       {}},
      {"a key pressed twice acts twice",
       {key_press(LogicalKey::ArrowRight), key_press(LogicalKey::Q), key_press(LogicalKey::ArrowRight)},
       {ba::StepForward{}, ba::StepForward{}},
       {key_press(LogicalKey::Q)}},
      {"F7 and L both open the drawer",
       {key_press(LogicalKey::F7), key_press(LogicalKey::L)},
       {ba::ToggleDrawer{}, ba::ToggleDrawer{}},
       {}},
  };
  for (const auto& c : cases) {
    // A copy, because the match edits the list in place and the cases are const.
    auto presses = c.presses;
    EXPECT_EQ(take_bound_actions(table, presses), c.actions) << c.name;
    EXPECT_EQ(presses, c.left) << c.name;
  }
}

// Bindings in the settings replace the whole table instead of being merged into it: with F2 as the
// only entry, the 2 key matches nothing and stays in the list. An empty list in the settings means
// the 25 defaults.
TEST(KeyBindingMatch, SettingsBindingsReplaceTheDefaults) {
  Settings s;
  EXPECT_EQ(active_key_bindings(s).size(), 25u);
  Binding f2;
  f2.shortcut.logical_key = LogicalKey::F2;
  f2.action = ba::Palette{pa::SetPanes{2}};
  s.keybinds = {f2};
  const auto bindings = active_key_bindings(s);
  std::vector<KeyPress> presses{key_press(LogicalKey::F2), key_press(LogicalKey::Num2)};
  EXPECT_EQ(take_bound_actions(bindings, presses), std::vector<BindingAction>{f2.action});
  EXPECT_EQ(presses, std::vector<KeyPress>{key_press(LogicalKey::Num2)});
}

// Runs binding actions on a record with one pane. Members are built in the order declared, so the
// temporary home exists before the record and outlives it.
class KeyActions : public ::testing::Test {
 protected:
  // Goes straight to the action and skips the key matching; the tests with a harness cover the way
  // from key to action.
  void act(const BindingAction& a) { handle_frame_shortcuts(app, a, host); }
  Pane& pane() { return app.panes.at(app.active_pane); }

  test_support::TempHome home;
  TestRecord app{{.panes = {"KLOT"}}};
  RecordingActionHost host;
};

TEST_F(KeyActions, StepsStopPlaybackAndStayInsideLoadedAndPendingSlots) {
  // Loaded frames and pending ones share one row of slots: 3 frames and 2 pending give slots 0 to
  // 4, so a step forward from 4 stays there. In these cases the pane stays live on the newest
  // loaded frame with nothing pending, and stops being live on a pending slot. With no frames the
  // cursor and the live flag keep their values.
  struct Case {
    const char* name;
    std::size_t frames;
    std::uint8_t pending;
    std::size_t from;
    BindingAction step;
    std::size_t to;
    bool live;
  };
  const Case cases[] = {
      {"back at 0", 3, 0, 0, ba::StepBack{}, 0, false},
      {"back from the last", 3, 0, 2, ba::StepBack{}, 1, false},
      {"forward onto the last", 3, 0, 1, ba::StepForward{}, 2, true},
      {"forward onto a pending slot", 3, 2, 2, ba::StepForward{}, 3, false},
      {"forward at the last slot", 3, 2, 4, ba::StepForward{}, 4, false},
      {"no frames", 0, 2, 0, ba::StepForward{}, 0, true},
  };
  for (const auto& c : cases) {
    // All cases use the same pane, so each field a step may change is set anew. The flags start
    // on, which makes a step that fails to clear them show up.
    Pane& p = pane();
    p.frame_keys.assign(c.frames, "k");
    p.pending_frames = c.pending;
    p.frame_cursor = c.from;
    p.live = true;
    p.playing = true;
    p.loop_range_on = true;
    act(c.step);
    EXPECT_EQ(p.frame_cursor, c.to) << c.name;
    EXPECT_EQ(p.live, c.live) << c.name;
    EXPECT_FALSE(p.playing) << c.name;
    EXPECT_FALSE(p.loop_range_on) << c.name;
  }
}

TEST_F(KeyActions, TiltsStayInsideTheVolume) {
  // Without a scan there is no tilt to move to, so both directions leave 0.
  act(ba::TiltUp{});
  EXPECT_EQ(pane().tilt, 0u);
  act(ba::TiltDown{});
  EXPECT_EQ(pane().tilt, 0u);
  auto scan = std::make_shared<PaneScan>();
  // Two tilts allow the values 0 and 1; the second step up below has to stop at 1.
  scan->tilt_count = 2;
  pane().scan = scan;
  act(ba::TiltUp{});
  act(ba::TiltUp{});
  EXPECT_EQ(pane().tilt, 1u);
  act(ba::TiltDown{});
  EXPECT_EQ(pane().tilt, 0u);
}

TEST_F(KeyActions, PanelDrawerAndSearch) {
  // A reference, so each later check reads the flag as it stands then and not as it was here.
  const bool& alerts_tab = overlay_on(app.overlays, OverlayKind::AlertPanel);
  act(ba::ToggleAlertPanel{});
  EXPECT_TRUE(app.ui->panel->open && alerts_tab);
  act(ba::ToggleAlertPanel{});
  EXPECT_FALSE(app.ui->panel->open);
  act(ba::ToggleAlertPanel{});
  EXPECT_TRUE(app.ui->panel->open && alerts_tab);
  // The panel is open on the alerts here, so the drawer key changes the tab and leaves the panel
  // open; it closes the panel only when the layers tab is already showing.
  act(ba::ToggleDrawer{});
  EXPECT_TRUE(app.ui->panel->open);
  EXPECT_FALSE(alerts_tab);
  EXPECT_TRUE(app.ui->panel->focus_search);
  act(ba::ToggleAlertPanel{});
  EXPECT_TRUE(app.ui->panel->open && alerts_tab);

  // Tells the two ways to the search apart: the drawer key keeps the text already typed, while the
  // command search empties it. Both leave the panel open.
  app.ui->panel->search_text = "rad";
  act(ba::ToggleDrawer{});
  EXPECT_EQ(app.ui->panel->search_text, "rad");
  act(ba::CommandSearch{});
  EXPECT_EQ(app.ui->panel->search_text, "");
  EXPECT_TRUE(app.ui->panel->open);
  // On the layers tab the same key closes the panel, and opens it again.
  act(ba::ToggleDrawer{});
  EXPECT_FALSE(app.ui->panel->open);
  act(ba::ToggleDrawer{});
  EXPECT_TRUE(app.ui->panel->open);
  EXPECT_FALSE(alerts_tab);
}

TEST_F(KeyActions, StreamerModeTourMuteSiteDialogAndCheatSheet) {
  // Given a value first, so that the check below can see the start of the tour clear it.
  app.ui->tour_last_step = Instant{};
  act(ba::ToggleObsTour{});
  EXPECT_TRUE(app.ui->streamer_tour && app.ui->streamer_mode);
  EXPECT_FALSE(app.ui->tour_last_step);
  // Leaving streamer mode ends the tour as well, though the tour was started by another key.
  act(ba::ToggleObs{});
  EXPECT_FALSE(app.ui->streamer_tour || app.ui->streamer_mode);

  act(ba::ToggleMute{});
  act(ba::ToggleMute{});
  EXPECT_FALSE(app.settings.mute_alerts);
  ASSERT_EQ(app.toasts.size(), 2u);
  EXPECT_EQ(app.toasts[0].text, "Audio alerts muted");
  EXPECT_EQ(app.toasts[1].text, "Audio alerts unmuted");
  // The palette's action works on the same setting as the key: two toggles above brought it back
  // to false, so this third one makes it true.
  act(ba::Palette{pa::ToggleMute{}});
  EXPECT_TRUE(app.settings.mute_alerts);

  act(ba::OpenSiteDialog{});
  ASSERT_TRUE(app.ui->site_dialog);
  EXPECT_EQ(app.ui->site_dialog->sort_key, 3);
  act(ba::CheatSheet{});
  EXPECT_TRUE(app.ui->cheat_sheet->open);
  // The action only files a request for the opposite of the current state. Nothing here carries it
  // out, so the test sets `fullscreen` itself before asking for the way back.
  act(ba::Fullscreen{});
  EXPECT_EQ(app.ui->fullscreen_request, std::optional<bool>(true));
  app.ui->fullscreen = true;
  act(ba::Fullscreen{});
  EXPECT_EQ(app.ui->fullscreen_request, std::optional<bool>(false));
}

// The GLFW key codes the window's backend writes into the key slots.
constexpr int kKeyActionsSlot2 = 50, kKeyActionsSlotK = 75, kKeyActionsSlotF2 = 291;

// Walks one session from key slots to effects, and each part builds on the state the last one
// left: the cheat sheet opened by '?' is still open when Ctrl+K is pressed.
TEST_F(KeyActions, PressesThroughTheToolkitReachTheBoundActions) {
  test_support::UiHarness ui;
  std::vector<KeyPress> left;
  const auto draw = [&] {
    // The call returns the presses that no binding used; they are gathered over all frames so that
    // the test can see what passed through.
    auto rest = run_key_bindings(app, ImGui::GetIO(), ui.frame_keys(), host);
    left.insert(left.end(), rest.begin(), rest.end());
  };
  // The press and the release get a frame each, so the key is up again before the next press.
  const auto press_slot = [&](int slot) {
    ui.key(slot, true);
    ui.frame(draw);
    ui.key(slot, false);
    ui.frame(draw);
  };
  press_slot(kKeyActionsSlot2);
  EXPECT_EQ(pane().product, dezova::Moment::Velocity);
  pane().frame_keys = {"a", "b"};
  pane().frame_cursor = 1;
  ui.press_key(ImGuiKey_LeftArrow, draw);
  EXPECT_EQ(pane().frame_cursor, 0u);

  // '?' comes as a typed character with Shift held.
  ImGui::SetCurrentContext(ui.context());
  // Shift is set by hand for the one frame that sees the character and released in a frame of its
  // own.
  ImGui::GetIO().KeyShift = true;
  ui.type_characters("?");
  ui.frame(draw);
  ImGui::GetIO().KeyShift = false;
  ui.frame(draw);
  EXPECT_TRUE(app.ui->cheat_sheet->open);

  // Ctrl+K empties the search; K alone is no binding and stays for others.
  app.ui->panel->search_text = "rad";
  press_slot(kKeyActionsSlotK);
  EXPECT_EQ(app.ui->panel->search_text, "rad");
  // An assertion that stops the test, since the next line reads the first element. A count of one
  // also shows that the earlier presses were all used up by their bindings.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].key, LogicalKey::K);
  // Ctrl stays set over both frames of press_slot, the one with the press and the one with the
  // release.
  ImGui::GetIO().KeyCtrl = true;
  press_slot(kKeyActionsSlotK);
  ImGui::GetIO().KeyCtrl = false;
  EXPECT_EQ(app.ui->panel->search_text, "");
  // Until the search's field has the keyboard, '?' is the search's text.
  ImGui::GetIO().KeyShift = true;
  ui.type_characters("?");
  ui.frame(draw);
  ImGui::GetIO().KeyShift = false;
  ui.frame(draw);
  // Ctrl+K put the search over the sheet; the '?' after it did not bring it back.
  EXPECT_FALSE(app.ui->cheat_sheet->open) << "the sheet was toggled again";
  EXPECT_EQ(app.ui->panel->typed_ahead, "?");
  app.ui->panel->awaiting_search = false;  // as the field's first frame with the keys does

  // Bindings from the settings replace the defaults.
  Binding f2;
  f2.shortcut.logical_key = LogicalKey::F2;
  f2.action = ba::Palette{pa::SetPanes{2}};
  app.settings.keybinds = {f2};
  press_slot(kKeyActionsSlot2);
  EXPECT_EQ(pane().product, dezova::Moment::Velocity);
  // The pane count goes from one to two, which only the F2 binding from the settings can have
  // done.
  press_slot(kKeyActionsSlotF2);
  EXPECT_EQ(app.panes.size(), 2u);
}

// Keys that come and go between two frames: a tap inside one frame, a burst
// of presses, two presses of one key; each is applied, in the order pressed.
TEST_F(KeyActions, PressesBetweenTwoFramesAllApplyInPressOrder) {
  test_support::UiHarness ui;
  const auto draw = [&] { run_key_bindings(app, ImGui::GetIO(), ui.frame_keys(), host); };
  // Down and up both happen before a frame is drawn, so the key is no longer held when the frame
  // looks; the press can only be found in the queue.
  const auto tap = [&](int slot) {
    ui.key(slot, true);
    ui.key(slot, false);
  };
  constexpr int kSlot1 = 49;
  tap(kKeyActionsSlot2);
  ui.frame(draw);
  EXPECT_EQ(pane().product, dezova::Moment::Velocity);  // VEL

  // Slots 49 to 55 and then 51 again, which are the keys 1 to 7 and then 3. The product must be
  // that of key 3, pressed last, which neither slot order nor table order would give.
  for (int slot : {kSlot1, kSlot1 + 1, kSlot1 + 2, kSlot1 + 3, kSlot1 + 4, kSlot1 + 5, kSlot1 + 6, kSlot1 + 2})
    tap(slot);
  ui.frame(draw);
  EXPECT_EQ(pane().product, dezova::Moment::SpectrumWidth);  // SW, the last key of the burst

  // Two steps from 0 end at 2 while slot 3 is still free, so the result comes from counting both
  // presses and not from stopping at the end.
  pane().frame_keys = {"a", "b", "c", "d"};
  pane().frame_cursor = 0;
  // KeyMap gives the slot that the backend uses for a toolkit key, which is what the harness's
  // key() takes.
  const int right = ImGui::GetIO().KeyMap[ImGuiKey_RightArrow];
  tap(right);
  tap(right);
  ui.frame(draw);
  EXPECT_EQ(pane().frame_cursor, 2u);
  // What a frame took is not taken again.
  ui.frame(draw);
  EXPECT_EQ(pane().frame_cursor, 2u);
}

// Each window has its own queue: a key pressed in one reaches only that
// window's frame, whichever window draws first.
TEST_F(KeyActions, KeysPressedInOneWindowReachOnlyItsFrame) {
  test_support::UiHarness first;
  test_support::UiHarness second;
  second.key(kKeyActionsSlot2, true);
  second.key(kKeyActionsSlot2, false);
  // The window without the key draws first on purpose: with a shared queue it would take the press
  // and change the product.
  first.frame([&] { run_key_bindings(app, ImGui::GetIO(), first.frame_keys(), host); });
  EXPECT_TRUE(first.frame_keys().empty());
  EXPECT_EQ(pane().product, dezova::Moment::Reflectivity) << "the other window's key";
  second.frame([&] { run_key_bindings(app, ImGui::GetIO(), second.frame_keys(), host); });
  // The list still holds the press after the frame that used it; the next frame replaces it with
  // an empty one, so nothing acts twice.
  EXPECT_EQ(second.frame_keys().size(), 1u);
  EXPECT_EQ(pane().product, dezova::Moment::Velocity);
  second.frame([&] { run_key_bindings(app, ImGui::GetIO(), second.frame_keys(), host); });
  EXPECT_TRUE(second.frame_keys().empty()) << "a frame takes its queue once";
}

// A number field clicked once takes the digits typed next; the map's moment
// keys do not see them.
TEST_F(KeyActions, NumberFieldKeepsTheDigitsTypedIntoIt) {
  test_support::UiHarness ui;
  // Starts at 7, so the 45 expected below shows that the typed digits replaced the old number and
  // were not added to it.
  std::uint32_t value = 7;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({300, 200});
    ImGui::Begin("Fields");
    std::uint32_t lo = 0, hi = 1000;
    ui_drag_scalar("##limit", ImGuiDataType_U32, &value, 0.25f, &lo, &hi, "%u");
    ImGui::End();
    run_key_bindings(app, ImGui::GetIO(), ui.frame_keys(), host);
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.click("##limit", draw));
  // The key codes of digits equal their ASCII characters, so `c` serves as slot and as text. Both
  // are sent, as a keyboard does, and the slot half is what the moment keys would react to if the
  // field did not keep it.
  for (const char c : {'4', '5'}) {
    ui.key(c, true);
    ui.type_characters(std::string(1, c));
    ui.frame(draw);
    ui.key(c, false);
  }
  // Enter takes the number over and gives the keyboard back, which the last part of the test
  // depends on.
  ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_EQ(value, 45u);
  EXPECT_EQ(pane().product, dezova::Moment::Reflectivity);  // still REF
  // Once the field lets go of the keyboard the keys are the map's again.
  ui.key(kKeyActionsSlot2, true);
  ui.frame(draw);
  ui.key(kKeyActionsSlot2, false);
  ui.frame(draw);
  EXPECT_EQ(pane().product, dezova::Moment::Velocity);
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

// A text field with the keyboard keeps what types or edits text; the keys
// that type nothing stay shortcuts.
TEST(KeyPressOfATextField, TypingAndEditingKeysAreTheFieldsTheRestStayShortcuts) {
  using K = LogicalKey;
  struct Case {
    KeyPress press;
    bool field;
  };
  // key_press sets only the Ctrl flags, so Alt and Shift are added by hand.
  KeyPress alt_x = key_press(K::X);
  alt_x.modifiers.alt = true;
  KeyPress shift_a = key_press(K::A);
  shift_a.modifiers.shift = true;
  // Ctrl alone does not decide: Ctrl with A, C, V, Z or an arrow edits the text and belongs to the
  // field, while Ctrl with K or 1 does not. Shift+A types a capital and is the field's; Alt+X
  // stays a shortcut, as do the function keys and Escape.
  const Case cases[] = {
      {key_press(K::M), true},          {shift_a, true},
      {key_press(K::Num2), true},       {key_press(K::Space), true},
      {key_press(K::Backspace), true},  {key_press(K::ArrowLeft), true},
      {key_press(K::Enter), true},      {key_press(K::Questionmark), true},
      {key_press(K::A, true), true},    {key_press(K::C, true), true},
      {key_press(K::V, true), true},    {key_press(K::Z, true), true},
      {key_press(K::ArrowRight, true), true},
      {key_press(K::F8), false},        {key_press(K::F11), false},
      {key_press(K::F1), false},        {key_press(K::F35), false},
      {key_press(K::Escape), false},    {key_press(K::K, true), false},
      {key_press(K::Num1, true), false}, {alt_x, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(press_belongs_to_text_field(c.press), c.field)
        << EnumNames<LogicalKey>::names[static_cast<std::size_t>(c.press.key)] << " ctrl " << c.press.modifiers.ctrl
        << " alt " << c.press.modifiers.alt;
}

// With a text field typed into, F8 and Ctrl+K still act and the letters and
// digits are the field's.
TEST_F(KeyActions, FunctionKeysAndCtrlChordsActWhileAFieldHasTheKeyboard) {
  test_support::UiHarness ui;
  std::string text;
  bool focus = true;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({300, 200});
    ImGui::Begin("Fields");
    // The focus is asked for in the first frame only; exchange clears the flag as it reads it, so
    // later frames leave the focus alone.
    if (std::exchange(focus, false)) ImGui::SetKeyboardFocusHere();
    ui_input_text_with_hint("##text", "", &text);
    ImGui::End();
    run_key_bindings(app, ImGui::GetIO(), ui.frame_keys(), host);
  };
  // Several frames let the focus request take effect. The assertion after them stops the test if
  // the field has no keyboard, since the checks below would then prove nothing.
  for (int i = 0; i < 3; ++i) ui.frame(draw);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  // Sends the slot and the character together, so each letter could reach both the field and a
  // shortcut; the checks below show that only the field got it.
  const auto type = [&](int slot, char c) {
    ui.key(slot, true);
    ui.type_characters(std::string(1, c));
    ui.frame(draw);
    ui.key(slot, false);
    ui.frame(draw);
  };
  constexpr int kSlotM = 77, kSlotA = 65, kSlotF8 = 297;
  type(kSlotM, 'm');
  type(kSlotA, 'a');
  type(kKeyActionsSlot2, '2');
  EXPECT_EQ(text, "ma2");
  EXPECT_FALSE(app.settings.mute_alerts) << "M reached the mute shortcut";
  EXPECT_FALSE(app.ui->panel->open) << "A reached the alerts shortcut";
  EXPECT_EQ(pane().product, dezova::Moment::Reflectivity) << "2 reached the moment shortcut";
  // F8 has no character to type, so only the slot is sent.
  ui.key(kSlotF8, true);
  ui.frame(draw);
  ui.key(kSlotF8, false);
  ui.frame(draw);
  EXPECT_TRUE(app.ui->streamer_mode) << "F8 was swallowed by the field";
  // Filled first, so that the emptied text shows that Ctrl+K acted.
  app.ui->panel->search_text = "typed";
  ImGui::GetIO().KeyCtrl = true;
  ui.key(kKeyActionsSlotK, true);
  ui.frame(draw);
  ui.key(kKeyActionsSlotK, false);
  ImGui::GetIO().KeyCtrl = false;
  ui.frame(draw);
  EXPECT_EQ(app.ui->panel->search_text, "") << "Ctrl+K was swallowed by the field";
  EXPECT_EQ(text, "ma2");
}

}  // namespace
}  // namespace gustline
