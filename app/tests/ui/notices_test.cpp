// Toasts, warning banners, the error chip, the update chip, the launch
// sweep, the load-state line and the whole-number slider binding: ages and
// fades as tables, the chip's arming over a run of frames, the bodies
// clicked in the headless harness.

#include "app/ui/notices/notices_body.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>

#include "app/alerts/rules.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/notices/notices_apply.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

TEST(NoticeAges, ToastAndBannerFades) {
  const Instant t0 = Instant{} + 10h;
  struct ToastCase {
    std::chrono::milliseconds age;
    float fade;
    bool kept;
  };
  const ToastCase toasts[] = {{0ms, 1, true},      {3000ms, 1, true},   {3500ms, 0.5f, true},
                              {3999ms, 0.001f, true}, {4000ms, 0, false}, {-5000ms, 1, true}};
  for (const auto& c : toasts) {
    SCOPED_TRACE(c.age.count());
    std::vector<StatusToast> list{{"a", ToastKind::Info, t0}};
    const Instant now = t0 + c.age;
    EXPECT_NEAR(toast_fade(toast_age_seconds(list[0], now)), c.fade, 1e-3);
    expire_toasts(list, now);
    EXPECT_EQ(list.size(), c.kept ? 1u : 0u);
  }
  const auto w0 = std::chrono::system_clock::time_point{} + 1000h;
  struct BannerCase {
    std::chrono::seconds age;
    float fade;
    bool kept;
  };
  // A clock that steps backwards leaves the banner at age 0.
  const BannerCase banners[] = {{43s, 1, true}, {44s, 0.5f, true}, {45s, 0, false}, {-30s, 1, true}};
  for (const auto& c : banners) {
    SCOPED_TRACE(c.age.count());
    std::vector<RecentAlert> list{{"k", "Tornado Warning", base::SysTime(std::chrono::floor<std::chrono::milliseconds>(w0))}};
    const auto now = w0 + c.age;
    EXPECT_FLOAT_EQ(banner_fade(banner_age_seconds(list[0].at, now)), c.fade);
    expire_banners(list, now);
    EXPECT_EQ(list.size(), c.kept ? 1u : 0u);
  }
}

// Motion reduced: a toast or banner stays full to its end, then is gone.
TEST(NoticeAges, FadesStandStillWithAnimationsOff) {
  const struct {
    double toast_age;
    float toast;
    double banner_age;
    float banner;
  } cases[] = {{0, 1, 0, 1}, {3.5, 1, 44, 1}, {3.999, 1, 44.9, 1}, {4, 0, 45, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast_age);
    EXPECT_EQ(toast_fade(static_cast<float>(c.toast_age), true), c.toast);
    EXPECT_EQ(banner_fade(c.banner_age, true), c.banner);
  }
}

TEST(NoticeColours, KindsAndPremultiplied) {
  const ImU32 accent = IM_COL32(255, 61, 158, 255);
  EXPECT_EQ(toast_kind_colour(ToastKind::Info, accent), accent);
  EXPECT_EQ(toast_kind_colour(ToastKind::Success, accent), IM_COL32(61, 213, 107, 255));
  EXPECT_EQ(toast_kind_colour(ToastKind::Error, accent), IM_COL32(220, 90, 90, 255));
  EXPECT_EQ(toast_kind_colour(ToastKind::Warning, accent), IM_COL32(236, 168, 64, 255));
  EXPECT_EQ(toast_kind_colour(static_cast<ToastKind>(5), accent), accent);  // unknown: drawn as Info
  EXPECT_EQ(premultiplied(IM_COL32(220, 90, 90, 255), 0.5f), IM_COL32(110, 45, 45, 128));
  EXPECT_EQ(premultiplied(IM_COL32(255, 120, 120, 255), 0.0f), IM_COL32(0, 0, 0, 0));
}

TEST(SliderBinding, WholeNumberSettingClamps) {
  struct Case {
    double write;
    std::uint32_t stored;
  };
  const Case cases[] = {{-3, 0},
                        {12.9, 12},
                        {5e10, 4294967295u},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {std::numeric_limits<double>::infinity(), 4294967295u},
                        {-std::numeric_limits<double>::infinity(), 0},
                        {4294967295.0, 4294967295u},
                        {3600, 3600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    std::uint32_t setting = 77;
    EXPECT_EQ(bind_u32_slider_value(setting, c.write), static_cast<double>(c.stored));
    EXPECT_EQ(setting, c.stored);
  }
  std::uint32_t setting = 300;
  EXPECT_EQ(bind_u32_slider_value(setting, std::nullopt), 300.0);  // a read changes nothing
}

TEST(LoadStateLine, PrecedenceOfItsFourOutcomes) {
  EXPECT_FALSE(load_state_text(std::nullopt));
  EXPECT_EQ(load_state_text(LoadState{false, 0})->text, "0 items");
  EXPECT_EQ(load_state_text(LoadState{false, 12})->text, "12 items");
  const auto failed = load_state_text(LoadState{true, 12});
  EXPECT_EQ(failed->text, "failed");  // failure wins over a count
  EXPECT_EQ(failed->colour, std::optional<ImU32>(IM_COL32(230, 130, 130, 255)));
  EXPECT_EQ(load_state_text(LoadState{false, std::nullopt})->text, "loading\u2026");
}

TEST(ErrorChip, ArmsOnANewTextOnlyAndStaysWhileHovered) {
  ErrorChipState chip;
  const std::optional<std::string> e1 = "HTTP 503 from the archive", e2 = "no volume";
  EXPECT_FALSE(error_chip_step(chip, std::nullopt, 0));
  EXPECT_TRUE(error_chip_step(chip, e1, 1));
  EXPECT_TRUE(error_chip_step(chip, e1, 6.5));  // the same text does not restart the clock
  EXPECT_TRUE(error_chip_step(chip, e1, 7.0));
  EXPECT_FALSE(error_chip_step(chip, e1, 7.01));  // 6 s after its arrival it goes
  // The pane still holds the same error: the chip does not come back.
  EXPECT_FALSE(error_chip_step(chip, e1, 7.5));
  EXPECT_FALSE(error_chip_step(chip, e1, 30));
  // A new text shows for 6 s from its arrival.
  EXPECT_TRUE(error_chip_step(chip, e2, 31));
  // Hover keeps it: the clock restarts at every hovered frame.
  apply_error_chip_outcome(chip, {true, false}, 36);
  EXPECT_TRUE(error_chip_step(chip, e2, 41.5));
  EXPECT_FALSE(error_chip_step(chip, e2, 42.1));
  // A click copies exactly the text and clears the chip, which stays away.
  EXPECT_TRUE(error_chip_step(chip, e1, 50));
  const auto fx = apply_error_chip_outcome(chip, {true, true}, 50.5);
  EXPECT_EQ(fx.copy, e1);
  EXPECT_FALSE(error_chip_step(chip, e1, 50.6));
}

TEST(LaunchSweep, FigureOverTheFirstSecondsOnly) {
  const ImVec2 c(640, 400);
  const float h = 754.7f;
  const auto start = launch_sweep_figure(0, c, h, false);
  ASSERT_TRUE(start);
  // Straight up at the start, full strength for the newest beam.
  EXPECT_NEAR(start->beam_ends[0].x, 640, 1e-3);
  EXPECT_NEAR(start->beam_ends[0].y, 400 - h, 1e-2);
  EXPECT_NEAR(start->beam_alpha[0], 150 / 255.0, 1e-5);
  EXPECT_NEAR(start->beam_alpha[2], 150 / 4.2 / 255.0, 1e-5);
  EXPECT_EQ(start->ring_radius, 0);
  const auto late = launch_sweep_figure(1.4, c, h, false);
  ASSERT_TRUE(late);
  EXPECT_NEAR(late->ring_radius, h, 1e-3);
  EXPECT_NEAR(late->beam_alpha[0], 0, 1e-6);
  EXPECT_FALSE(launch_sweep_figure(1.41, c, h, false));
  EXPECT_FALSE(launch_sweep_figure(0, c, h, true));  // motion off: never, not even the first frame
}

TEST(ToastStack, ClickDismissesOnlyThatToastAndTextsAreDrawnAsTheyStand) {
  test_support::UiHarness ui;
  const Instant t0 = Instant{} + 5h;
  std::vector<StatusToast> toasts{{"first", ToastKind::Info, t0},
                                  {"100% done %s %n", ToastKind::Error, t0},
                                  {"third", ToastKind::Success, t0}};
  const auto draw = [&] { dismiss_toast(toasts, show_toasts(toasts, t0 + 1s, IM_COL32(77, 163, 255, 255), true)); };
  ui.frame(draw);
  ui.frame(draw);  // the small areas know their sizes from the second frame on
  const auto first = ui.find("first");
  const auto second = ui.find("100% done %s %n");
  ASSERT_TRUE(first && second);
  // Top right, 14 in from the right edge and 352 down, the oldest on top.
  EXPECT_LT(first->max_y, second->min_y);
  EXPECT_GT(first->min_y, 352);
  EXPECT_LT(first->max_x, 1280 - 14);
  ASSERT_TRUE(ui.click("100% done %s %n", draw));
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].text, "first");
  EXPECT_EQ(toasts[1].text, "third");
  EXPECT_EQ(toasts[1].at, t0);  // the others keep their ages
}

TEST(InfoChip, TheBodyIsOneRowAndItsAnswerComesBack) {
  test_support::UiHarness ui;
  int clicked = 0;
  const auto body = [] {
    int hit = 0;
    if (ui_button("Undo")) hit = 1;
    ImGui::SameLine();
    if (ui_button("Clear")) hit = 2;
    return hit;
  };
  const auto draw = [&] {
    ImGui::Begin("info_chip");
    const int hit = show_info_chip(body);
    if (hit) clicked = hit;
    ImGui::Button("below");
    note_last_item("below");
    ImGui::End();
  };
  ui.frame(draw);
  const auto undo = ui.find("Undo");
  const auto clear = ui.find("Clear");
  const auto below = ui.find("below");
  ASSERT_TRUE(undo && clear && below);
  EXPECT_FLOAT_EQ(undo->min_y, clear->min_y);
  EXPECT_GT(clear->min_x, undo->max_x);
  EXPECT_GE(below->min_y, undo->max_y);  // the row ends the group
  ASSERT_TRUE(ui.click("Clear", draw));
  EXPECT_EQ(clicked, 2);
}

TEST(UpdateChip, HiddenUnderBannersAndGoneForTheRunOnceDismissed) {
  test_support::UiHarness ui;
  bool dismissed = false, banners = true, download = false;
  const std::optional<std::string> newer = "v0.13.0";
  const auto draw = [&] { download = show_update_area(newer, banners, IM_COL32(77, 163, 255, 255), dismissed) || download; };
  ui.frame(draw);
  EXPECT_FALSE(ui.find("Gustline v0.13.0 is available"));
  banners = false;
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Gustline v0.13.0 is available"));
  ASSERT_TRUE(ui.click("Download", draw));
  EXPECT_TRUE(download);
  ASSERT_TRUE(ui.click("Dismiss until next launch", draw));
  EXPECT_TRUE(dismissed);
  ui.frame(draw);
  EXPECT_FALSE(ui.find("Gustline v0.13.0 is available"));
}

}  // namespace
}  // namespace gustline
