// A deep link handed to the running window through the single-instance
// hand-off, over the whole frame with the KLOT volume loaded, after the
// first-run welcome was closed: the link moves the map and the welcome
// stays closed, however the user closed it. The hand-off wakes the window's
// frame, which takes the link at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "app/links/goto_file.hpp"
#include "app/main/instance.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/first_run/first_run_body.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

TEST(LinkToRunningWindow, TheWelcomeStaysClosedWhenALinkArrives) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* name;
    std::function<void(LoadedScreen&)> close;
  };
  const Case cases[] = {
      // The first Escape lets go of the search field, which has the keys.
      {"closed with Escape",
       [](LoadedScreen& s) {
         s.press(ImGuiKey_Escape);
         s.press(ImGuiKey_Escape);
       }},
      {"closed with its choice", [](LoadedScreen& s) { ASSERT_TRUE(s.ui.click("Show me the radar", s.draw())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(scan);
    // A first start: the welcome is up.
    s.app.settings.setup_done = false;
    s.app.ui->first_run->open = true;
    s.settle();
    ASSERT_TRUE(s.ui.find(kWelcomeTitle, "Show me the radar"));
    c.close(s);
    s.settle();
    ASSERT_FALSE(s.app.ui->first_run->open);
    ASSERT_FALSE(s.ui.find(kWelcomeTitle, "Show me the radar"));
    ASSERT_TRUE(s.app.settings.setup_done);

    // A later start hands its link over and ends: its word wakes the frame
    // (the window's wake is called by the hand-off itself), and the very
    // next frame takes the link, with no time passing for a poll.
    const InstanceFiles files = instance_files();
    std::atomic<int> wakes{0};
    set_link_wake([&wakes] { ++wakes; });
    struct WakeOff {
      ~WakeOff() { set_link_wake({}); }
    } wake_off;
    auto listener = start_instance_listener(0, files, note_link_handed);
    ASSERT_TRUE(listener);
    ASSERT_TRUE(hand_off_link("gustline://goto/KTLX", listener->port(), files));
    EXPECT_EQ(wakes.load(), 1) << "the hand-off did not wake the frame";
    s.frame();
    EXPECT_EQ(s.app.panes[0].site, std::optional<std::string>("KTLX")) << "the link was not taken by the woken frame";
    s.settle();
    EXPECT_FALSE(s.app.ui->first_run->open);
    EXPECT_FALSE(s.ui.find(kWelcomeTitle, "Show me the radar")) << "the welcome came back";
    // And what a start after this one reads says the setup is done.
    s.app.settings_saves.wait_idle();
    EXPECT_TRUE(load_settings().setup_done);
  }
}

}  // namespace
}  // namespace gustline
