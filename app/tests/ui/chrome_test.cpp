// The drawn window chrome: its places from the viewport, the pill's texts,
// the streamer hint, the caption countdown, the window buttons, the strip's
// double click and the pill's panel controls in the harness, and the App
// menu's rows and couplings, and the search hint whole at scale 2.

#include "app/ui/chrome/chrome_apply.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/frame/captures.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/settings/foreign_copy.hpp"
#include "app/state/app.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/panel/app_menu.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/widgets/help_widgets.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

TEST(ChromeLayout, PlacesFollowTheViewport) {
  struct Case {
    ChromeRect viewport;
  };
  const Case cases[] = {{{0, 0, 1280, 800}}, {{0, 0, 900.01f, 500}}, {{10, 20, 2010, 1220}}};
  for (const auto& c : cases) {
    const ChromeLayout l = chrome_layout(c.viewport);
    const float x1 = snap_to_32nd(c.viewport.max_x);
    // The strip ends 60 before the right edge, whatever the width.
    EXPECT_EQ(l.drag_strip, (ChromeRect{c.viewport.min_x, c.viewport.min_y, x1 - 60, c.viewport.min_y + 44}));
    EXPECT_EQ(l.window_buttons_right, x1 - 70);
    EXPECT_EQ(l.window_buttons_top, c.viewport.min_y + 8);
    EXPECT_EQ(l.pill_x, c.viewport.min_x + 10);
    // The streamer hint stands clear of the colour bar and its labels.
    EXPECT_EQ(l.hint_right, x1 - kLegendClearance);
    // Corners 12 square, edges 6 thick between them.
    for (const auto& [edge, r] : l.resize_borders) {
      const float w = r.max_x - r.min_x, h = r.max_y - r.min_y;
      switch (edge) {
        case ResizeEdge::North:
        case ResizeEdge::South:
          EXPECT_EQ(h, 6);
          EXPECT_EQ(w, x1 - c.viewport.min_x - 24);
          break;
        case ResizeEdge::East:
        case ResizeEdge::West:
          EXPECT_EQ(w, 6);
          break;
        default:
          EXPECT_EQ(w, 12);
          EXPECT_EQ(h, 12);
      }
    }
  }
  EXPECT_EQ(snap_to_32nd(10.01f), 10.0f);
  EXPECT_EQ(snap_to_32nd(10.02f), 10.03125f);
}

TEST(ChromeCaption, CountdownStopsAtZero) {
  struct Case {
    std::uint8_t start;
    std::uint8_t after;
    bool due;
  };
  // A capture asked without a countdown is due at once, never 255 frames later.
  const Case cases[] = {{2, 1, false}, {1, 0, true}, {0, 0, true}};
  for (const auto& c : cases) {
    std::uint8_t n = c.start;
    EXPECT_EQ(caption_countdown_step(n), c.due) << int(c.start);
    EXPECT_EQ(n, c.after) << int(c.start);
  }
}

TEST(ChromePill, SiteScanAndTime) {
  TestRecord app({.panes = {std::nullopt}});
  PillView v = pill_view(app, {1, 2, 3});
  EXPECT_EQ(v.site, "—");
  EXPECT_EQ(v.summary, "");
  EXPECT_EQ(v.time, "");
  app.panes[0].site = "KLOT";
  app.panes[0].coverage_label = "VCP 212 (precipitation, 14 tilts)";
  app.panes[0].scan = std::make_shared<PaneScan>();
  app.panes[0].scan->time = std::chrono::sys_days{std::chrono::year{2024} / 5 / 20} + std::chrono::hours(21) +
                            std::chrono::minutes(35);
  app.settings.time_display = TimeDisplay::Utc;
  v = pill_view(app, {1, 2, 3});
  EXPECT_EQ(v.site, "KLOT");
  EXPECT_EQ(v.summary, "VCP 212");
  EXPECT_EQ(v.time, "2024-05-20 21:35Z");
  EXPECT_EQ(v.partial, std::nullopt);
  app.panes[0].coverage_label = "VCP 35";
  EXPECT_EQ(pill_view(app, {}).summary, "VCP 35");
  EXPECT_EQ(streamer_hint_text(false), "OBS mode (F8 exit · F9 tour)");
  EXPECT_EQ(streamer_hint_text(true), "OBS · tour (F8 exit · F9 stop tour)");
}

// Windows that size themselves to their content take their place one frame
// after their first: a test draws two frames before it looks.
struct ChromeHarness {
  TestRecord app{{.panes = {"KLOT"}}};
  // Taller than the chrome's 1280 x 800 view, so the whole App menu fits.
  test_support::UiHarness ui{1280, 1000};
  WindowRequests requests;
  CaptureRowsAction capture_clicked = CaptureRowsAction::None;
  bool decorated = false, maximised = false, with_menu = false;
  void settle() {
    ui.frame([&] { draw(); });
    ui.frame([&] { draw(); });
  }
  void draw() {
    const auto view = chrome_view(app, {0, 0, 1280, 800}, decorated, maximised, {80, 160, 255});
    const ChromeOutcome out = draw_window_chrome(view);
    apply_pill_outcome(app, app, out.pill);
    merge_window_requests(requests, out.window);
    if (with_menu) {
      // The App menu's body, as the panel's App section holds it.
      ImGui::SetNextWindowPos({300, 60});
      ImGui::SetNextWindowSize({500, 930});
      ImGui::Begin("app menu");
      const AppMenuOutcome menu = draw_app_menu(app_menu_view(app));
      ImGui::End();
      if (menu.capture != CaptureRowsAction::None) capture_clicked = menu.capture;
      RecordingActionHost host;
      WindowRequests w;
      apply_app_menu_outcome(app, menu, w, host);
      merge_window_requests(requests, w);
    }
  }
};

TEST(ChromeBody, WindowButtonsAndTheStripAskTheShell) {
  struct Case {
    const char* button;
    bool maximised;
    bool minimise, close;
    std::optional<bool> maximise;
  };
  const Case cases[] = {
      {"Minimize", false, true, false, std::nullopt},
      {"Maximize", false, false, false, true},
      {"Restore", true, false, false, false},
      {"Close", false, false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    ChromeHarness h;
    h.maximised = c.maximised;
    const auto draw = [&] { h.draw(); };
    h.settle();
    // Exactly one of Maximize and Restore.
    EXPECT_NE(h.ui.find("##window buttons", "Maximize").has_value(), h.ui.find("##window buttons", "Restore").has_value());
    ASSERT_TRUE(h.ui.click(c.button, draw)) << c.button;
    WindowRequests want;
    want.minimise = c.minimise;
    want.close = c.close;
    want.maximise = c.maximise;
    EXPECT_EQ(h.requests, want) << c.button;
  }
  for (bool maximised : {false, true}) {
    ChromeHarness h;
    h.maximised = maximised;
    const auto draw = [&] { h.draw(); };
    h.settle();
    ASSERT_TRUE(h.ui.double_click("window strip", draw));
    EXPECT_EQ(h.requests.maximise, !maximised);
    EXPECT_FALSE(h.requests.close);
  }
  ChromeHarness h;
  h.decorated = true;
  h.ui.frame([&] { h.draw(); });
  EXPECT_FALSE(h.ui.find("window strip"));
  EXPECT_FALSE(h.ui.find("Close"));
  EXPECT_TRUE(h.ui.find("Show or hide the panel"));
}

TEST(ChromeBody, PillTogglesThePanelAndItsHintOpensTheSearch) {
  ChromeHarness h;
  const auto draw = [&] { h.draw(); };
  h.settle();
  const auto pill = h.ui.find("##pill", "Show or hide the panel");
  ASSERT_TRUE(pill);
  EXPECT_LT(pill->min_x, 40);
  EXPECT_LT(pill->min_y, 40);
  ASSERT_TRUE(h.ui.click("Show or hide the panel", draw));
  EXPECT_TRUE(h.app.ui->panel->open);
  // While the panel is open the pill is one row: no site line under it.
  EXPECT_FALSE(h.ui.find("Choose the radar site"));
  ASSERT_TRUE(h.ui.click("Show or hide the panel", draw));
  EXPECT_FALSE(h.app.ui->panel->open);
  overlay_on(h.app.overlays, OverlayKind::AlertPanel) = true;
  ASSERT_TRUE(h.ui.click("Search layers, tools, places", draw));
  EXPECT_TRUE(h.app.ui->panel->open);
  EXPECT_TRUE(h.app.ui->panel->focus_search);
  EXPECT_FALSE(overlay_on(h.app.overlays, OverlayKind::AlertPanel));
  h.app.ui->panel->open = false;
  h.ui.frame(draw);
  ASSERT_TRUE(h.ui.click("Choose the radar site", draw));
  EXPECT_TRUE(h.app.ui->site_dialog);
  // Streamer mode: no pill, no buttons, the hint at the top right.
  h.app.ui->streamer_mode = true;
  h.settle();
  EXPECT_FALSE(h.ui.find("Show or hide the panel"));
  EXPECT_FALSE(h.ui.find("Close"));
  const auto hint = h.ui.find("obs_hint", "OBS mode (F8 exit · F9 tour)");
  ASSERT_TRUE(hint);
  EXPECT_GT(hint->min_x, 900);
  h.app.ui->streamer_tour = true;
  h.ui.frame(draw);
  EXPECT_TRUE(h.ui.find("obs_hint", "OBS · tour (F8 exit · F9 stop tour)"));
}

// A scan shown incomplete says so beside its label, and why under the pointer.
// The pill's search hint at the interface's scales 1 and 2, alone and with a
// stale feed's mark after it (the narrower hint): the button is as wide as
// its glyph and words and its padding, so none of them is cut, and it ends
// inside the pill.
TEST(ChromeBody, TheSearchHintKeepsItsWholeTextAtEveryScale) {
  for (const float scale : {1.0f, 2.0f}) {
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(std::to_string(scale) + (stale ? ", a stale feed marked" : ""));
      ChromeHarness h;
      ui_context_state()->zoom = scale;
      ImGui::GetIO().FontGlobalScale *= scale;
      ImGui::GetStyle().ScaleAllSizes(scale);
      h.app.ui->panel->open = stale;
      float wanted = 0;
      const auto draw = [&] {
        ChromeView view = chrome_view(h.app, {0, 0, 1280, 800}, false, false, {80, 160, 255});
        if (stale) view.pill.stale = StaleFeedsMark{"⚠ Warnings: 503 Service Unavailable", "Warnings"};
        (void)draw_window_chrome(view);
        const std::string text = glyph_text(0xE30C) + "  Search layers, tools, places";
        wanted = ImGui::CalcTextSize(text.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
      };
      h.ui.frame(draw);
      h.ui.frame(draw);
      const auto hint = h.ui.find("##pill", "Search layers, tools, places");
      ASSERT_TRUE(hint);
      EXPECT_GE(hint->max_x - hint->min_x, wanted) << "the hint's text is cut";
      for (const std::string& fault : h.ui.items_past_side_edges("##pill")) ADD_FAILURE() << fault;
    }
  }
}

TEST(ChromeBody, APartialScanIsMarkedInThePillWithItsReasonOnHover) {
  ChromeHarness h;
  const auto draw = [&] { h.draw(); };
  auto scan = std::make_shared<radar_archive::RadarScan>();
  scan->partial = true;
  scan->warning = "the file ends inside record 412";
  h.app.panes[0].scan = std::make_shared<PaneScan>();
  h.app.panes[0].scan->scan = scan;
  h.settle();
  const auto mark = h.ui.find("##pill", "partial");
  ASSERT_TRUE(mark);
  const auto site = h.ui.find("##pill", "Choose the radar site");
  ASSERT_TRUE(site);
  EXPECT_GT(mark->min_x, site->max_x);  // after the scan's label, on its row
  const std::string why = "Part of this volume could not be read: the file ends inside record 412";
  EXPECT_FALSE(h.ui.find(why));
  h.ui.mouse_to((mark->min_x + mark->max_x) / 2, (mark->min_y + mark->max_y) / 2);
  h.settle();
  EXPECT_TRUE(h.ui.find(why));

  // The whole volume of the next fetch takes the mark away.
  h.app.panes[0].scan->scan = std::make_shared<radar_archive::RadarScan>();
  h.settle();
  EXPECT_FALSE(h.ui.find("##pill", "partial"));
}

TEST(AppMenu, StreamerAndTourCouplings) {
  struct Case {
    const char* name;
    bool streamer, tour;
    std::optional<bool> click_streamer, click_tour;
    bool want_streamer, want_tour, step_cleared;
  };
  const Case cases[] = {
      {"tour on turns streamer mode on", false, false, std::nullopt, true, true, true, true},
      {"streamer off turns the tour off", true, true, false, std::nullopt, false, false, false},
      {"tour off leaves streamer mode on", true, true, std::nullopt, false, true, false, true},
      {"streamer on alone", false, false, true, std::nullopt, true, false, false},
  };
  for (const auto& c : cases) {
    TestRecord app({.panes = {"KLOT"}});
    app.ui->streamer_mode = c.streamer;
    app.ui->streamer_tour = c.tour;
    app.ui->tour_last_step = Instant{};
    RecordingActionHost host;
    WindowRequests w;
    AppMenuOutcome click;
    click.streamer = c.click_streamer;
    click.tour = c.click_tour;
    apply_app_menu_outcome(app, click, w, host);
    EXPECT_EQ(app.ui->streamer_mode, c.want_streamer) << c.name;
    EXPECT_EQ(app.ui->streamer_tour, c.want_tour) << c.name;
    EXPECT_EQ(!app.ui->tour_last_step, c.step_cleared) << c.name;
  }
}

TEST(AppMenu, RowsClickedInTheMenu) {
  ChromeHarness h;
  h.with_menu = true;
  const auto draw = [&] { h.draw(); };
  h.app.panes[0].basemap = BasemapKind::osm;
  h.app.chase_mode = true;
  h.app.last_followed_fix = GpsPosition{-88, 41};
  h.ui.frame(draw);
  // Off, then on again: always the one imagery map, whatever was there before.
  ASSERT_TRUE(h.ui.click("Basemap", draw));
  EXPECT_EQ(h.app.panes[0].basemap, BasemapKind::none);
  ASSERT_TRUE(h.ui.click("Basemap", draw));
  EXPECT_EQ(h.app.panes[0].basemap, BasemapKind::usgs_imagery_topo);
  ASSERT_TRUE(h.ui.click("Radar", draw));
  EXPECT_FALSE(h.app.panes[0].radar_on);
  ASSERT_TRUE(h.ui.click("Legend", draw));
  EXPECT_FALSE(h.app.panes[0].legend_on);
  ASSERT_TRUE(h.ui.click("Legend", draw));
  EXPECT_TRUE(h.app.panes[0].legend_on);
  ASSERT_TRUE(h.ui.click("Chase mode (follow me)", draw));
  EXPECT_FALSE(h.app.chase_mode);
  EXPECT_FALSE(h.app.last_followed_fix);
  h.app.measure_points = {{-88, 41}, {-87, 41}};
  ASSERT_TRUE(h.ui.click("Clear measurement", draw));
  EXPECT_TRUE(h.app.measure_points.empty());
  ASSERT_TRUE(h.ui.click("Caption shared images", draw));
  EXPECT_FALSE(h.app.settings.share_card);
  ASSERT_TRUE(h.ui.click("Set up again…", draw));
  EXPECT_TRUE(h.app.ui->first_run->open);
  EXPECT_FALSE(h.requests.close);
  ASSERT_TRUE(h.ui.click("Exit", draw));
  EXPECT_TRUE(h.requests.close);
}

TEST(AppMenu, CaptureRowsInThePartsOrderAndTheExportsHeldWhileALoopRuns) {
  ChromeHarness h;
  h.with_menu = true;
  const auto draw = [&] { h.draw(); };
  h.ui.frame(draw);
  // Screenshots, the caption switch, then the loop exports and the measurement.
  std::vector<float> tops;
  for (const char* row : {"Save screenshot…", "Copy view to clipboard", "Caption shared images", "Export loop (GIF)…",
                          "Export loop (MP4)…", "Clear measurement"}) {
    const auto item = h.ui.find("app menu", row);
    ASSERT_TRUE(item) << row;
    tops.push_back(item->min_y);
  }
  EXPECT_TRUE(std::ranges::is_sorted(tops));
  h.app.settings.share_card = false;
  ASSERT_TRUE(h.ui.click("Copy view to clipboard", draw));
  EXPECT_EQ(h.capture_clicked, CaptureRowsAction::CopyView);
  ASSERT_TRUE(h.app.captures.user_capture);
  EXPECT_EQ(h.app.captures.user_capture->kind, CaptureKind::CopyToClipboard);
  // While a finished loop is being encoded both exports are disabled: a
  // click on them does nothing.
  h.capture_clicked = CaptureRowsAction::None;
  h.app.captures.loop_encoding = true;
  EXPECT_FALSE(app_menu_view(h.app).capture.export_available);
  ASSERT_TRUE(h.ui.click("Export loop (GIF)…", draw));
  ASSERT_TRUE(h.ui.click("Export loop (MP4)…", draw));
  EXPECT_EQ(h.capture_clicked, CaptureRowsAction::None);
  h.app.captures.loop_encoding = false;
  ASSERT_TRUE(h.ui.click("Export loop (MP4)…", draw));
  EXPECT_EQ(h.capture_clicked, CaptureRowsAction::ExportMp4);
}

// Resting the pointer on a row of the menu shows its hover text; while the
// loop exports are held they explain nothing (a disabled row takes no hover).
TEST(AppMenu, RowsShowTheirHoverTexts) {
  ChromeHarness h;
  h.with_menu = true;
  const auto draw = [&] { h.draw(); };
  struct Case {
    const char* row;
    const char* hover;
  };
  const Case cases[] = {
      {"Streamer / OBS mode (F8)", "Hide all panels, leaving only the map — clean capture for streaming"},
      {"Caption shared images", "Stamp the site, product, valid time and source onto saved and copied images, so a "
                                "screenshot still says what it is once it leaves here"},
      {"Export loop (GIF)…", "Capture the archive timeline as a looping animation"},
      {"Export loop (MP4)…", "Capture the archive timeline as an MP4 (requires ffmpeg)"},
      {"Export settings…", "Save settings + color tables to a portable bundle"},
      {"Import settings…", "Load a settings bundle from another machine"},
  };
  const auto hover = [&](const char* row) {
    h.ui.frame(draw);
    const auto item = h.ui.find("app menu", row);
    if (!item) return false;
    h.ui.mouse_to((item->min_x + item->max_x) / 2, (item->min_y + item->max_y) / 2);
    for (int i = 0; i < 3; ++i) h.ui.frame(draw);
    return true;
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(hover(c.row)) << c.row;
    EXPECT_TRUE(h.ui.find(c.hover)) << c.row;
    for (const Case& other : cases)
      if (other.hover != c.hover) EXPECT_FALSE(h.ui.find(other.hover)) << c.row << " shows " << other.hover;
  }
  h.app.captures.loop_encoding = true;
  ASSERT_TRUE(hover("Export loop (GIF)…"));
  EXPECT_FALSE(h.ui.find(cases[2].hover));
}

// The frame's order for a capture: the caption stamp's draw, its apply,
// then the capture step.
struct CaptionFrames {
  TestRecord app{{.panes = {"KLOT"}}};
  test_support::UiHarness ui{1280, 800};
  CaptureStep last;
  void frame() {
    ui.frame([&] {
      if (const auto view = caption_stamp_view(app, IM_COL32(80, 160, 255, 255)))
        apply_caption_stamp_outcome(app, draw_caption_stamp(*view, true));
      last = capture_step(app, std::nullopt);
    });
  }
};

// The wait counts the frames the card was drawn in: a capture asked after
// the card's row in a frame (the panel's App menu asks there) waits for
// two frames of the card as well.
TEST(CaptionStamp, TheWaitCountsOnlyFramesTheCardWasDrawnIn) {
  struct Case {
    const char* name;
    bool pending;
    std::uint8_t countdown;
    bool drawn;
    std::uint8_t after;
    bool handed_on;
  };
  const Case cases[] = {
      {"drawn: one frame less to wait", true, 2, true, 1, false},
      {"drawn in its last frame: the capture goes to the user's slot", true, 1, true, 0, true},
      {"not drawn: the wait stands", true, 2, false, 2, false},
      {"not drawn in what would be its last frame", true, 1, false, 1, false},
      {"no captioned capture: nothing to count", false, 2, true, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRecord app({.panes = {"KLOT"}});
    if (c.pending) app.captures.pending_caption_capture = CapturePurpose{CaptureKind::CopyToClipboard, {}, {}};
    app.captures.caption_countdown = c.countdown;
    EXPECT_EQ(caption_stamp_view(app, 0).has_value(), c.pending);
    apply_caption_stamp_outcome(app, {.card_drawn = c.drawn});
    EXPECT_EQ(app.captures.caption_countdown, c.after);
    EXPECT_EQ(app.captures.user_capture.has_value(), c.handed_on);
    EXPECT_EQ(app.captures.pending_caption_capture.has_value(), c.pending && !c.handed_on);
  }
}

TEST(CaptionStamp, ACaptionedCaptureIsAskedForAfterTwoFramesOfTheCard) {
  for (const bool streamer : {false, true}) {
    CaptionFrames f;
    f.app.ui->streamer_mode = streamer;  // observation mode keeps the caption
    f.app.settings.share_card = true;
    request_screenshot(f.app, {CaptureKind::CopyToClipboard, {}, {}});
    f.frame();
    EXPECT_TRUE(f.ui.find("##caption_card", "KLOT")) << streamer;
    EXPECT_TRUE(f.ui.find("##caption_card", "Rain intensity (reflectivity)")) << streamer;
    EXPECT_FALSE(f.last.want_screenshot);
    EXPECT_TRUE(f.last.busy);  // the next frame comes soon
    f.frame();
    // The second frame still shows the card, and its picture is the capture.
    EXPECT_TRUE(f.ui.find("##caption_card", "KLOT"));
    EXPECT_TRUE(f.last.want_screenshot);
    ASSERT_TRUE(f.app.captures.pending_capture);
    EXPECT_EQ(f.app.captures.pending_capture->kind, CaptureKind::CopyToClipboard);
    f.frame();
    EXPECT_FALSE(f.ui.find("##caption_card", "KLOT"));
  }
  // Without captions the capture is asked for in the first frame, and an
  // alert snapshot never waits for a caption.
  for (const CaptureKind kind : {CaptureKind::SaveFile, CaptureKind::AlertSnapshot}) {
    CaptionFrames f;
    f.app.settings.share_card = kind == CaptureKind::AlertSnapshot;
    request_screenshot(f.app, {kind, "/tmp/x.png", "Tornado Warning"});
    f.frame();
    EXPECT_TRUE(f.last.want_screenshot);
    EXPECT_FALSE(f.ui.find("##caption_card", "KLOT"));
  }
  // A pane without a site is "no site" on the card.
  TestRecord app({.panes = {""}});
  app.panes[0].site.reset();
  EXPECT_EQ(caption_card_view(app, 0).site, "no site");
  EXPECT_TRUE(caption_card_view(app, 0).time.empty());
  // A countdown left at 0 is due at once, never 255 frames later.
  std::uint8_t countdown = 0;
  EXPECT_TRUE(caption_countdown_step(countdown));
  EXPECT_EQ(countdown, 0);
}

TEST(CardList, CardsInListOrderAndNoneForAnEmptyList) {
  test_support::UiHarness ui(800, 600);
  std::vector<std::string> drawn;
  std::vector<UiCardListEntry> cards = {
      {"Motion", [&] { ImGui::TextUnformatted("240° at 35 kt"); drawn.push_back("Motion"); }},
      {"Hail %s %d", [&] { ImGui::TextUnformatted("1.75 in"); drawn.push_back("Hail"); }},
  };
  std::span<const UiCardListEntry> shown = cards;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 500});
    ImGui::Begin("cards");
    show_card_list(shown);
    ImGui::TextUnformatted("after");
    note_last_item("after");
    ImGui::End();
  };
  ui.frame(draw);
  const auto motion = ui.find("cards", "card Motion");
  const auto hail = ui.find("cards", "card Hail %s %d");  // the caption as text, never a format
  const auto after = ui.find("cards", "after");
  ASSERT_TRUE(motion && hail && after);
  EXPECT_EQ(drawn, (std::vector<std::string>{"Motion", "Hail"}));
  EXPECT_LE(motion->max_y, hail->min_y);
  EXPECT_LE(hail->max_y, after->min_y);
  EXPECT_GT(motion->max_x - motion->min_x, 350);  // as wide as the region
  EXPECT_GT(motion->max_y - motion->min_y, 2 * ImGui::GetTextLineHeight());
  drawn.clear();
  shown = {};
  ui.frame(draw);
  EXPECT_FALSE(ui.find("cards", "card Motion"));
  EXPECT_TRUE(drawn.empty());
}

TEST(AppMenu, ChaseLines) {
  EXPECT_EQ(chase_radar_line(std::nullopt), "pick a location with Tool: Set chase location");
  EXPECT_EQ(chase_radar_line(LonLat{-88.08, 41.60}), "nearest radar: KLOT");
  ChaseTrack track;
  track.points = {{-97.0, 35.0, 0}};
  EXPECT_EQ(chase_track_line(track), "1 points · 0 mi");
  track.points.push_back({-97.0, 36.0, 0});
  // One degree of latitude on a 12,742 km Earth: 111.19 km.
  EXPECT_NEAR(chase_track_miles(track), 111.195 / 1.609344, 0.01);
  EXPECT_EQ(chase_track_line(track), "2 points · 69 mi");
  // With position sharing on and nobody else the line says so.
  TestRecord app({.panes = {"KLOT"}});
  EXPECT_EQ(app_menu_view(app).peers_line, "no one else sharing yet");
  EXPECT_FALSE(app_menu_view(app).chase_line);
  app.chase_mode = true;
  EXPECT_EQ(app_menu_view(app).chase_line, "pick a location with Tool: Set chase location");
  app.chase_position = LonLat{-97.28, 35.33};
  EXPECT_EQ(app_menu_view(app).chase_line, "nearest radar: KTLX");
}

TEST(SettingsBundle, CarriesNoSecretsAndReadsOnlyRegularFilesWithinTheCap) {
  test_support::TempDir home;
  const auto dir = home.path();
  const auto plain = dir / "plain.pal";
  ASSERT_TRUE(base::write_file_atomic(plain, "product: BR\ncolor: 10 0 0 0\n"));
  const auto big = dir / "big.pal";
  ASSERT_TRUE(base::write_file_atomic(big, std::string(kBundlePaletteMaxBytes + 1, 'x')));
  const auto fifo = dir / "pipe.pal";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Settings s = default_settings();
  s.palettes = {{"BR", plain.string()},
                {"BV", "builtin:classic"},
                {"CC", fifo.string()},
                {"ZDR", big.string()},
                {"KDP", (dir / "missing.pal").string()},
                {"DEV", "/dev/zero"}};
  const StringMap files = bundle_palette_files(s);
  EXPECT_EQ(files, (StringMap{{"BR", "product: BR\ncolor: 10 0 0 0\n"}}));

  s.mapbox_key = "pk.secret-mapbox";
  s.discord_webhook = "https://discord.example/api/webhooks/1/secret";
  s.share_relay = "https://relay.example/secret";
  const std::string text = settings_bundle_text(s, files);
  for (const char* secret : {"pk.secret-mapbox", "webhooks/1/secret", "relay.example/secret"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  const auto back = read_settings_bundle(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->palette_files, files);
  EXPECT_EQ(back->settings.palettes, s.palettes);
  // Every palette built in: an empty map.
  Settings builtin = default_settings();
  builtin.palettes = {{"BR", "builtin:x"}};
  EXPECT_TRUE(bundle_palette_files(builtin).empty());
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST(HelpSearchField, TypingReplacesTheHintAndSpansTheWidth) {
  std::string query;
  test_support::UiHarness ui(800, 600);
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 200});
    ImGui::Begin("help");
    show_help_search_field(query);
    ImGui::End();
  };
  ui.frame(draw);
  const auto field = ui.find("help", "##help search");
  ASSERT_TRUE(field);
  EXPECT_GT(field->max_x - field->min_x, 350);
  ASSERT_TRUE(ui.type_text("##help search", "tds", draw));
  EXPECT_EQ(query, "tds");
}

}  // namespace
}  // namespace gustline
