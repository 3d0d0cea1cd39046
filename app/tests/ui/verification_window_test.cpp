// The warning verification window: the form's checks, its rows and tiles as
// view models, and the window in the headless harness scoring a day served
// by a loopback stand-in for the mesonet's verification service, then
// flying the pane to a warning at its issue time.

#include <gtest/gtest.h>

#include <imgui.h>

#include <limits>
#include <span>

#include "app/ui/verification/verification_apply.hpp"
#include "app/ui/verification/verification_work.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "base/http.hpp"
#include "base/runtime.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// The first case has both fields wrong and expects the day's message, which fixes the order of the
// checks. 2013-02-30 has the right shape but is no calendar day, so matching the pattern is not
// enough. Blanks around either field are trimmed before judging: "  " counts as empty, while " oun
// " passes.
TEST(VerificationForm, ChecksTheDayFirstThenTheOffice) {
  struct Case {
    const char* office;
    const char* day;
    std::optional<std::string> status;
  };
  const Case cases[] = {
      {"", "05/20/2013", "Day must look like 2013-05-20"},
      {"OUN", "20 May 2013", "Day must look like 2013-05-20"},
      {"OUN", "2013-02-30", "Day must look like 2013-05-20"},
      {"  ", "2013-05-20", "Enter a WFO, e.g. OUN"},
      {" oun ", " 2013-05-20", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.office) + "|" + c.day);
    TestRecord app;
    app.ui->verification->office = c.office;
    app.ui->verification->day = c.day;
    // A leftover message must not outlive a new attempt: a failed check replaces it and a started
    // fetch clears it.
    app.ui->verification->status = "an older message";
    start_verification_fetch(app, app);
    if (c.status) {
      EXPECT_EQ(app.ui->verification->status, c.status);
      EXPECT_FALSE(app.ui->verification->loading);
      EXPECT_FALSE(app.ui->verification->reply) << "nothing started";
    } else {
      EXPECT_EQ(app.ui->verification->status, std::nullopt);
      EXPECT_TRUE(app.ui->verification->loading);
      // A set reply marks a fetch as started; the test does not wait for its result.
      EXPECT_TRUE(app.ui->verification->reply);
    }
  }
}

// Builds an area with one ring of longitude, latitude points. Passing nullopt gives an alert
// without an event code, from which no office can be read.
dezova::GeoFeature verification_test_area(std::optional<std::string> vtec, dezova::Ring ring) {
  dezova::GeoFeature f;
  f.rings = {std::move(ring)};
  f.alert = dezova::AlertInfo{};
  f.alert->vtec = std::move(vtec);
  return f;
}

TEST(VerificationForm, TheOfficeComesFromTheWarningAreasAroundThePaneCentre) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Moore lies inside OUN's box; FWD's area is nearer to the box's corner
  // than to the point, TSA's holds only unusable points.
  const std::vector<dezova::GeoFeature> areas = {
      verification_test_area("/O.NEW.KFWD.SV.W.0101.130520T2000Z-130520T2100Z/",
                             {{-97.2, 34.0}, {-97.0, 34.0}, {-97.0, 34.2}}),
      verification_test_area("/O.NEW.KOUN.TO.W.0020.130520T1940Z-130520T2030Z/",
                             {{-97.8, 35.1}, {-97.2, 35.1}, {-97.2, 35.6}, {-97.8, 35.6}}),
      verification_test_area("/O.NEW.KTSA.SV.W.0044.130520T2000Z-130520T2100Z/", {{nan, nan}, {nan, 36.0}}),
      verification_test_area(std::nullopt, {{-97.5, 35.3}, {-97.4, 35.3}, {-97.4, 35.4}}),
  };
  // The office is the three letters after the K in the event code's station, so KOUN gives OUN.
  EXPECT_EQ(verification_office_from_areas(areas, -97.49, 35.34), "OUN");
  EXPECT_EQ(verification_office_from_areas(areas, -97.1, 33.9), "FWD") << "the nearest area outside";
  // A centre that is not a number matches no area and yields an empty office instead of an
  // arbitrary one.
  EXPECT_EQ(verification_office_from_areas(areas, nan, 35.0), "");
  // Skipping two areas leaves the one with NaN points and the one without an event code; neither
  // may win by default.
  EXPECT_EQ(verification_office_from_areas(std::span(areas).subspan(2), -95.9, 36.1), "")
      << "no area with a usable point and an office";

  // Opening the window fills only what is empty.
  TestRecord app({.panes = {"KTLX"}, .view = {mercator_x(-97.49), mercator_y(35.34)}});
  app.alert_features = areas;
  // The day field is taken from the pane's selected time, here midnight UTC of 20 May 2013.
  app.panes[0].selected_time = base::SysTime(std::chrono::sys_days(std::chrono::year(2013) / 5 / 20));
  fill_verification_form(app, app, app);
  EXPECT_EQ(app.ui->verification->office, "OUN");
  EXPECT_EQ(app.ui->verification->day, "2013-05-20");
  app.ui->verification->office = "LZK";
  fill_verification_form(app, app, app);
  EXPECT_EQ(app.ui->verification->office, "LZK") << "a typed office stays";

  // A KLOT view with only Oklahoma's warnings far away: Chicago's office.
  EXPECT_EQ(verification_office_from_areas(areas, -88.08, 41.6), "") << "a warning 900 km away";
  TestRecord chicago({.panes = {"KLOT"}, .view = {mercator_x(-88.08), mercator_y(41.6)}});
  chicago.alert_features = areas;
  // The warnings are too far off to count, so the office comes from the pane's radar, KLOT.
  fill_verification_form(chicago, chicago, chicago);
  EXPECT_EQ(chicago.ui->verification->office, "LOT");
}

// The figures agree with one another and are picked to show rounding and gaps: 0.874 reads 87%,
// 12.4 reads 12. One of two events is verified, and its 16 minutes run from the issue at t0 to the
// first report. The second report is warned without a lead time, and the third is not warned.
dezova::VerificationStats verification_test_stats() {
  dezova::VerificationStats s;
  s.pod = 0.874;
  s.far = 0.25;
  s.csi = 0.5;
  s.avg_lead_min = 12.4;
  s.events_total = 2;
  s.events_verified = 1;
  s.reports_total = 3;
  s.warned_reports = 2;
  s.unwarned_reports = 1;
  s.avg_size_km2 = 1024.4;
  const base::UtcTime t0{std::chrono::sys_days(std::chrono::year(2013) / 5 / 20) + 20h + 40min};
  s.events = {{"OUN", "TO", 7, t0, t0 + 45min, true, 16, 500, -97.5, 35.3, {"Cleveland", "McClain"}},
              {"OUN", "SV", 42, t0 + 5min, t0 + 1h, false, std::nullopt, 900, -97.0, 35.0, {}}};
  s.reports = {{t0 + 16min, "TO", "Moore", "Cleveland", std::nullopt, true, 16, -97.49, 35.33},
               {t0 + 20min, "HAIL", "Norman", "Cleveland", 1.75, true, std::nullopt, -97.44, 35.22},
               {t0 + 30min, "TSTM WND GST", "Noble", "Cleveland", 60.0, false, std::nullopt, -97.39, 35.14}};
  return s;
}

// The office follows the view from one opening to the next: filled over
// Oklahoma's warnings it gives way to Chicago's office once the pane shows
// KLOT, the scores of the office it held going with it; an office typed
// stays while the view's office is the one it was typed over.
TEST(VerificationForm, TheOfficeFollowsTheViewFromOneOpeningToTheNext) {
  const std::vector<dezova::GeoFeature> areas = {
      verification_test_area("/O.NEW.KOUN.TO.W.0020.130520T1940Z-130520T2030Z/",
                             {{-97.8, 35.1}, {-97.2, 35.1}, {-97.2, 35.6}, {-97.8, 35.6}}),
  };
  TestRecord app({.panes = {"KTLX"}, .view = {mercator_x(-97.49), mercator_y(35.34)}});
  app.alert_features = areas;
  // The reference stays valid as long as the pane list is not resized, which nothing in this test
  // does.
  Pane& pane = app.panes[0];
  // Moves the pane and fills the form again, as a new opening would, then hands back the resulting
  // office.
  const auto view = [&](std::optional<std::string> site, double lon, double lat) {
    pane.site = std::move(site);
    pane.center_x = mercator_x(lon);
    pane.center_y = mercator_y(lat);
    fill_verification_form(app, app, app);
    return app.ui->verification->office;
  };
  auto& form = app.ui->verification;
  EXPECT_EQ(view("KTLX", -97.49, 35.34), "OUN");
  form->report = verification_test_stats();
  EXPECT_EQ(view("KTLX", -97.49, 35.34), "OUN");
  EXPECT_TRUE(form->report) << "the same view keeps its scores";
  EXPECT_EQ(view("KLOT", -88.08, 41.6), "LOT");
  EXPECT_FALSE(form->report) << "OUN's scores under LOT";
  EXPECT_EQ(view("KTLX", -97.49, 35.34), "OUN");
  // The lower case and trailing blank show that filling the form leaves typed text exactly as it
  // is; tidying is left to the start of a fetch.
  form->office = "tsa ";  // typed
  form->report = verification_test_stats();
  EXPECT_EQ(view("KTLX", -97.49, 35.34), "tsa ") << "typed over this view's office";
  EXPECT_TRUE(form->report);
  // The view's own office changes from OUN to MKX here, so even the typed entry gives way.
  EXPECT_EQ(view("KMKX", -87.9, 43.0), "MKX");
  // A view with no office of its own (no site, no warning near) keeps what is there.
  EXPECT_EQ(view("KMKX", -87.9, 43.0), "MKX");
  // Without a radar, and with the warnings far away, the view offers no office, and an empty
  // answer must not wipe the field.
  EXPECT_EQ(view(std::nullopt, -110, 40), "MKX");
}

// Dropping the K is not a sufficient rule: KTLX and KVNX both belong to OUN, and the unknown KXYZ
// has to give an empty office instead of "XYZ". Blanks and lower case are accepted, as " klot "
// shows.
TEST(VerificationForm, TheOfficeOfARadarIsTheOneThatRunsIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"KLOT", "LOT"}, {" klot ", "LOT"}, {"KMKX", "MKX"}, {"KTLX", "OUN"}, {"KVNX", "OUN"}, {"KINX", "TSA"},
      {"KFWS", "FWD"}, {"KDIX", "PHI"}, {"KFTG", "BOU"},
      // Not a WSR-88D of the K row: no office of its own name.
      {"TORD", ""}, {"PAHG", ""}, {"KXYZ", ""}, {"", ""},
  };
  for (const auto& [site, office] : cases) EXPECT_EQ(radar_site_office(site), office) << "'" << site << "'";
}

TEST(VerificationView, TilesRowsAndTheUnwarnedSwitch) {
  VerificationState form;
  // With no report there is no result at all, which differs from a report whose lists are empty.
  EXPECT_FALSE(verification_view_model(form, std::nullopt, nullptr).has_result);
  const auto v = verification_view_model(form, verification_test_stats(), nullptr);
  ASSERT_EQ(v.tiles.size(), 4u);
  EXPECT_EQ(v.tiles[0].value, "87%");
  EXPECT_EQ(v.tiles[1].value, "25%");
  EXPECT_EQ(v.tiles[2].value, "0.50");
  EXPECT_EQ(v.tiles[3].value, "12 min");
  EXPECT_EQ(v.summary,
            "1/2 warnings verified \xC2\xB7 3 reports (2 warned, 1 missed) \xC2\xB7 mean polygon 1024 km\xC2\xB2");
  ASSERT_EQ(v.warnings.size(), 2u);
  // The event number is padded to four digits, 7 to 0007. The leading sign tells verified from
  // not, and the county brackets stay even when the list is empty, as in the next row.
  EXPECT_EQ(v.warnings[0].text, "+ TO-0007  20:40:00Z  \xE2\x80\x94 16 min lead  (Cleveland, McClain)");
  EXPECT_EQ(v.warnings[1].text, "x SV-0042  20:45:00Z  \xE2\x80\x94 no verifying report  ()");
  EXPECT_TRUE(v.warnings[0].good);
  EXPECT_FALSE(v.warnings[1].good);
  ASSERT_EQ(v.reports.size(), 3u);
  EXPECT_EQ(v.reports[0].text, "20:56:00Z  TO  Moore \xE2\x80\x94 warned 16 min ahead");
  // The magnitude appears when there is one, without needless decimals (1.75, but 60 for 60.0). A
  // warned report that lacks a lead time says just "warned".
  EXPECT_EQ(v.reports[1].text, "21:00:00Z  HAIL 1.75  Norman \xE2\x80\x94 warned");
  EXPECT_EQ(v.reports[2].text, "21:10:00Z  TSTM WND GST 60  Noble \xE2\x80\x94 NOT WARNED");
  // The switch hides the warnings altogether and keeps one of the three reports, the Noble gust.
  form.unwarned_only = true;
  const auto u = verification_view_model(form, verification_test_stats(), nullptr);
  EXPECT_FALSE(u.show_warnings);
  EXPECT_TRUE(u.warnings.empty());
  ASSERT_EQ(u.reports.size(), 1u);
  EXPECT_FALSE(u.reports[0].good);
}

TEST(VerificationWindow, ScoresADayThenFliesToAWarning) {
  // Declared before the record, so the server is destroyed after it and outlives the client that
  // talks to it.
  test_support::FixtureServer cow;
  cow.route("GET", "/api/1/cow.json", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        200, {{"Content-Type", "application/json"}},
        test_support::source_fixture("dezova/tests/fixtures/reports/cow-oun-20130520.json")};
  });
  TestRecord app({.runtime = RuntimeThreads{1, 1}});
  // The rewrite sends requests for the service's base address to the local server, so the ordinary
  // request path runs without the network. The lambda is called on the spot to fill in the
  // options.
  app.http_client = std::make_shared<base::HttpClient>([&] {
    base::HttpClientOptions o;
    o.rewrites.push_back({std::string(dezova::service::kIem), cow.base_url()});
    return o;
  }());
  app.panes.push_back(new_pane(std::string("KTLX"), 0.5, 0.5, 6.0));
  // The row text computed near the end must equal the drawn one for the click to find it, so the
  // times are shown in UTC.
  app.settings.time_display = TimeDisplay::Utc;
  app.ui->verification->open = true;
  test_support::StillUiHarness ui{1000, 800};
  auto draw = [&] {
    // The reply is taken on the drawing thread before the window is built, so a finished result
    // shows in that frame.
    take_verification_reply(app);
    if (const auto outcome =
            draw_verification_window(verification_view(app, app, app), app.ui->verification, app.ui->drawer))
      apply_verification_outcome(app, app, app, *outcome);
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.find("Verify"));
  // ImGui hides a label's text from ## on, but it still identifies the field.
  ASSERT_TRUE(ui.type_text("##verify_office", "oun", draw));
  ASSERT_TRUE(ui.type_text("##verify_day", "2013-05-20", draw));
  ASSERT_TRUE(ui.click("Verify", draw));
  // The local server can answer before the last frame is drawn, so the spinner is checked just
  // when the fetch is still running.
  if (app.ui->verification->loading) {  // the last frame drew while the task ran
    EXPECT_TRUE(ui.find("Scoring warnings\xE2\x80\xA6")) << "the spinner line of a running verification";
  }
  // The condition draws a frame on every try because the reply is taken inside draw; waiting
  // without drawing would never see the report. On a timeout the form's status is printed.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        ui.frame(draw);
        return app.ui->verification->report.has_value();
      },
      20s))
      << app.ui->verification->status.value_or("");
  EXPECT_FALSE(app.ui->verification->loading);
  // The office was typed as "oun", so this shows that it is put in capitals before it goes into
  // the query.
  EXPECT_EQ(cow.requests().at(0).query_param("wfo"), "OUN");
  ui.frame(draw);
  ASSERT_TRUE(ui.find("POD"));
  EXPECT_FALSE(ui.find("Scoring warnings\xE2\x80\xA6"));
  // The CSV pair at the end of the tiles' row, "Save CSV…" outermost, and
  // the copy is the whole result.
  const auto lead = ui.find("avg lead"), copy = ui.find("Copy CSV"), save = ui.find("Save CSV\xE2\x80\xA6");
  ASSERT_TRUE(lead && copy && save);
  EXPECT_GT(copy->min_x, lead->max_x);
  EXPECT_GT(save->min_x, copy->max_x);
  EXPECT_LT(std::abs(save->min_y - copy->min_y), 1.0f);
  ASSERT_TRUE(ui.click("Copy CSV", draw));
  ASSERT_TRUE(ImGui::GetClipboardText());
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), dezova::write_verification_csv(*app.ui->verification->report));
  // This refers into the stored report, so the report must not be replaced before the issue time
  // is compared below.
  const auto& first = app.ui->verification->report->events.at(0);
  const auto rows = verification_view_model(app.ui->verification, app.ui->verification->report, nullptr);
  ASSERT_FALSE(rows.warnings.empty());
  ASSERT_TRUE(ui.click(rows.warnings[0].text, draw));
  const auto& pane = app.panes[0];
  EXPECT_EQ(pane.site, "KTLX") << "the pane stays on its radar";
  EXPECT_EQ(pane.zoom, 8.5);
  ASSERT_TRUE(pane.selected_time);
  // Both times are cut to whole seconds, so a difference in the clocks' precision cannot fail the
  // comparison.
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(*pane.selected_time),
            std::chrono::floor<std::chrono::seconds>(first.issue));
  // Going to a past time has to end live mode.
  EXPECT_FALSE(pane.live);
  // The runtime is released while the record and the server still exist, so no task can run on
  // into their destruction.
  app.runtime.reset();
}

}  // namespace
}  // namespace gustline
