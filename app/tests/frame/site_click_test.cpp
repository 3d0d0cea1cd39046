// A row clicked in the site dialog, over the whole frame with the window's
// own action host: the new site's day listing reaches the store from the
// frame that reads the click, with no frame, idle pace or poll between.
// A quick click comes to the window in one batch of events, so the frame of
// the press sees the button down and only the next one sees it up, which is
// what a row answers: that next frame comes at once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/site_dialog/site_dialog_body.hpp"
#include "app/ui/ui_state.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;
using namespace std::chrono_literals;

TEST(SiteClick, TheNewSitesListingLeavesFromTheFrameOfTheClick) {
  // A site of its own each: a day listed once is answered from the listing's
  // memory after, with no request.
  struct Case {
    const char* name;
    bool old_listing_out;  // the old site's listing still unanswered at the click
    const char* site;
  };
  for (const Case c : {Case{"the old site's listing answered", false, "KTLX"},
                       Case{"the old site's listing still out", true, "KFWS"}}) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(nullptr);
    // Made after the record, so it goes first.
    const std::string bucket(radar_archive::kArchiveBucket);
    test_support::ObjectStoreServer store{{bucket}};
    const auto listings = [&] {
      std::size_t n = 0;
      for (const auto& r : store.server().requests()) n += r.target.find(c.site) != std::string::npos;
      return n;
    };
    FrameOutcome out;
    const auto draw = [&] {
      out = update_frame(s.app, s.input());
      s.t0 += 16ms;
      s.ui_time += 0.016;
    };
    s.app.ui->site_dialog = SiteDialogState{};
    s.app.ui->site_dialog->filter = c.site;
    s.settle();
    const auto row = s.ui.find(kSiteDialogTitle, std::string("row ") + c.site);
    ASSERT_TRUE(row);
    // The pointer rests on the row a frame before the click, as a hand's does.
    s.ui.mouse_to((row->min_x + row->max_x) / 2, (row->min_y + row->max_y) / 2);
    s.ui.frame(draw);
    if (c.old_listing_out) s.app.panes[0].frame_list_loading = true;
    ASSERT_EQ(listings(), 0u);

    s.ui.mouse_button(true);
    s.ui.frame(draw);
    EXPECT_EQ(out.next_frame_within, 0ms) << "the frame that reads the release waits for the idle pace";
    s.ui.mouse_button(false);
    s.ui.frame(draw);
    ASSERT_EQ(s.app.panes[0].site, std::optional<std::string>(c.site)) << "the row's click was not read";
    // No frame more: the listing is on its way already, or never leaves.
    EXPECT_TRUE(test_support::wait_until([&] { return listings() > 0; }, 30s, 10ms))
        << "the new site's listing did not leave from the frame of the click";
  }
}

}  // namespace
}  // namespace gustline
