// What the window's chrome shows of itself and its failures: observation
// mode leaves no scrubber, a placefile that cannot be had says "failed" and
// why in its row from its first failure and is asked again on its back-off,
// and the crash notice hands its report over as its buttons say.

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <string>

#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/placefile_layers.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/crash_notice/crash_notice_apply.hpp"
#include "app/ui/placefile_manager/placefile_manager_view.hpp"
#include "app/ui/time_controls/time_controls_view.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// The three tests run the app's own view and apply functions on a TestRecord and read back the
// structs and lists they fill. The placefile test walks one load by hand: syncing makes the layer,
// the list of starts says what is due, spawning it hands a ticket to a hook, and the failure
// returns through that ticket and the layer results. The crash test keeps drawing and effect
// apart, so the outcome of a click is checked before it is applied to the app and the host.
TEST(ObservationMode, LeavesNoScrubberNorGoesBar) {
  TestRecord app{{.panes = {"KLOT"}}};
  // With the flag still off the scrubber is there, so its absence below comes from streamer_mode
  // and not from the width or the single pane.
  EXPECT_TRUE(time_controls_view(app, app, app, 1280).scrubber);
  app.ui->streamer_mode = true;
  const TimeControlsView hidden = time_controls_view(app, app, app, 1280);
  EXPECT_FALSE(hidden.scrubber) << "the scrubber is drawn in observation mode";
  EXPECT_FALSE(hidden.loop_settings);
  EXPECT_FALSE(hidden.goes);
}

TEST(PlacefileFailure, ItsRowSaysFailedAtTheFirstFailureAndItIsAskedAgainOnItsBackOff) {
  TestRecord app{{.panes = {"KLOT"}}};
  std::optional<LayerTicket> ticket;
  // Moving the ticket out lets the test decide when and how the load ends; the optional stays
  // empty until the hook has run.
  app.layer_task_hook = [&](LayerRequest, LayerTicket t) { ticket = std::move(t); };
  const std::string url = "http://127.0.0.1:9/storms.txt";
  app.settings.placefiles = {{url, true, 1.0f}};
  sync_placefile_layers(app, app);
  // Time is passed in, so the back-off is crossed by adding to now and nothing sleeps.
  const Instant now = Instant{} + 1000h;
  const base::UtcTime wall{};
  auto starts = placefile_layer_starts(app, app, app, now, wall);
  ASSERT_EQ(starts.size(), 1u);
  spawn_app_task({app, app, app}, starts[0], now);
  ASSERT_TRUE(ticket);
  const std::string error = "request to http://127.0.0.1:9/storms.txt failed: Couldn't connect to server";
  // The failure goes two ways, into the ticket and as an answer carrying the ticket's id. The
  // answer must be sent before the results are processed, or there is nothing to take in.
  ticket->fail(error);
  ticket->end();
  ASSERT_TRUE(app.layer_results->send(LayerAnswer{ticket->id, layer_payload::LayerFailed{"Placefile", error}}));
  process_alert_feed_results(app, now);

  const PlacefileManagerView view = placefile_manager_view(app, app, app);
  ASSERT_EQ(view.placefiles.size(), 1u);
  EXPECT_EQ(view.placefiles[0].status, "failed") << "the row still reads as loading";
  EXPECT_TRUE(view.placefiles[0].failed);
  EXPECT_EQ(view.placefiles[0].reason, "the service could not be reached") << "in the user's words";
  EXPECT_EQ(view.placefiles[0].detail, error) << "the library's text stays for the hover";

  // Not before its back-off, then again, however long it has waited.
  EXPECT_TRUE(placefile_layer_starts(app, app, app, now + 1s, wall).empty());
  // No start was spawned since the failure, so both calls ask about the same single one: its
  // back-off ends somewhere after 1 s and by 10 min.
  EXPECT_EQ(placefile_layer_starts(app, app, app, now + 10min, wall).size(), 1u) << "never asked again";
}

TEST(CrashNotice, ItsReportIsSelectableCopiedAndReportedAsItsButtonsSay) {
  test_support::UiHarness ui(1280, 800);
  const std::string report = "panic: panicked at app/frame/frame.cpp:12:3:\nboom\n\n(backtrace)";
  CrashNoticeOutcome out;
  const auto draw = [&] {
    const CrashNoticeOutcome o = draw_crash_notice(report);
    // Only an outcome that says something is kept; a later frame of the same click, with nothing
    // pressed, would otherwise wipe it out.
    if (o != CrashNoticeOutcome{}) out = o;
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kCrashNoticeTitle, kCrashNoticeLine));
  EXPECT_TRUE(ui.find(kCrashNoticeTitle, "report")) << "the report is no text box";
  ASSERT_TRUE(ui.click("Copy report", draw));
  EXPECT_TRUE(out.copy_report);
  EXPECT_FALSE(out.dismissed) << "copying closed the notice";
  TestRecord app{{.panes = {"KLOT"}}};
  // Drawing took the report as an argument, but applying gets only the app, the outcome and the
  // host, so the app must hold the report too.
  app.crash_report = report;
  RecordingActionHost host;
  apply_crash_notice_outcome(app, out, host);
  EXPECT_EQ(host.copied, std::vector{report});
  EXPECT_EQ(app.crash_report, report) << "the notice went with the copy";

  // Emptied so that what is applied next can only come from the second click.
  out = {};
  ASSERT_TRUE(ui.click("Open an issue", draw));
  EXPECT_TRUE(out.open_issue);
  apply_crash_notice_outcome(app, out, host);
  // The host also served the copy, so a list of exactly one address shows that copying opened
  // nothing.
  EXPECT_EQ(host.opened, std::vector{crash_issue_address()});
  EXPECT_TRUE(crash_issue_address().ends_with("/issues/new"));
  EXPECT_TRUE(ui.find("Dismiss"));
}

}  // namespace
}  // namespace gustline
