// The window's own keys: what each does to the record and the window, and
// that keys without Ctrl, with Alt, or of the bindings pass through.

#include "app/frame/window_keys.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/frame/frame.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

KeyPress ctrl(LogicalKey key, bool shift = false) {
  Modifiers m;
  m.ctrl = true;
  m.shift = shift;
  return {key, m};
}

TEST(WindowKeys, EachKeyDoesWhatItSaysAndOthersPassThrough) {
  struct Case {
    const char* what;
    float zoom_before;  // the zoom in use
    std::vector<KeyPress> keys;
    float scale_after;  // the ui_scale setting after
    bool quit = false;
    bool settings_open = false;
    std::size_t left = 0;  // presses passed on
  };
  Modifiers alt_ctrl;
  alt_ctrl.alt = alt_ctrl.ctrl = true;
  const std::vector<Case> cases = {
      {"Ctrl+= steps up", 1.0f, {ctrl(LogicalKey::Equals)}, 1.1f},
      {"Ctrl++ (shift held) steps up", 1.25f, {ctrl(LogicalKey::Equals, true)}, 1.35f},
      {"the keypad plus", 1.0f, {ctrl(LogicalKey::Plus)}, 1.1f},
      {"Ctrl+- steps down", 1.0f, {ctrl(LogicalKey::Minus)}, 0.9f},
      {"held to the top of the range", 1.6f, {ctrl(LogicalKey::Equals)}, 1.6f},
      {"held to the bottom of the range", 0.7f, {ctrl(LogicalKey::Minus)}, 0.7f},
      {"from the monitor's zoom", 1.6f, {ctrl(LogicalKey::Minus)}, 1.5f},
      {"Ctrl+0 puts the default back", 1.4f, {ctrl(LogicalKey::Num0)}, 1.0f},
      {"Ctrl+Q quits", 1.0f, {ctrl(LogicalKey::Q)}, 1.0f, true},
      {"Ctrl+, opens Settings", 1.0f, {ctrl(LogicalKey::Comma)}, 1.0f, false, true},
      {"without Ctrl", 1.0f, {{LogicalKey::Equals, {}}, {LogicalKey::Q, {}}}, 1.0f, false, false, 2},
      {"with Alt", 1.0f, {{LogicalKey::Q, alt_ctrl}}, 1.0f, false, false, 1},
      {"another key with Ctrl", 1.0f, {ctrl(LogicalKey::K)}, 1.0f, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRecord app{{.panes = {"KTLX"}}};
    app.ui_zoom = c.zoom_before;
    app.settings.ui_scale = 1.0f;
    RecordingActionHost host;
    WindowRequests requests;
    std::vector<KeyPress> presses = c.keys;
    window_keys_step(app, presses, requests, host);
    EXPECT_NEAR(app.settings.ui_scale, c.scale_after, 1e-5f);
    EXPECT_EQ(requests.quit, c.quit);
    EXPECT_EQ(app.ui->settings_window->open, c.settings_open);
    EXPECT_EQ(presses.size(), c.left);
  }
}

// The zoom is the monitor's scale times the user's own, each held to its
// range; a monitor that reports no scale counts as 1.
TEST(WindowKeys, TheZoomIsTheMonitorsScaleTimesTheUsers) {
  struct Case {
    float setting, content, zoom;
  };
  const Case cases[] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.5f, 1.5f}, {1.0f, 2.0f, 2.0f}, {1.0f, 0.5f, 0.7f},
                        {1.2f, 2.0f, 2.4f}, {0.8f, 1.0f, 0.8f}, {1.0f, 0.0f, 1.0f}, {1.0f, -1.0f, 1.0f},
                        {1.6f, 3.0f, 4.0f}, {1.0f, 9.0f, 3.0f}, {5.0f, 1.0f, 1.6f}, {1.2f, NAN, 1.2f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ui_zoom_for(c.setting, c.content), c.zoom) << c.setting << " " << c.content;
}

}  // namespace
}  // namespace gustline
