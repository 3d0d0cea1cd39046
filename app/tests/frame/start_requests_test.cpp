// A start with a link asks for its radar before the window exists: the
// record is built without a GPU (no GL context, no toolkit context), its
// first requests leave at once (the pane marked as waiting for them, so the
// first frame asks nothing twice), the volume comes back and is taken as the
// first frame would take it. The GPU state joins the record afterwards; and the sweep image is
// asked for before the first frame, which then draws it.

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <string>

#include "app/frame/frame.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/state/app.hpp"
#include "base/clock.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/client_options.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

constexpr sys_days kStartDay = 2022y / March / 17;
const std::string kStartBucket(radar_archive::kArchiveBucket);
const std::string kStartVolume = "KLOT20220317_000842_V06";

class StartBeforeWindow : public ::testing::Test {
 protected:
  StartBeforeWindow() {
    base::set_clock(wall);
    for (const auto day : {kStartDay, kStartDay - days(1)}) dezova::level2::forget_archive_day("KLOT", day);
  }
  ~StartBeforeWindow() override {
    base::set_clock(std::make_shared<base::SystemClock>());
    for (const auto day : {kStartDay, kStartDay - days(1)}) dezova::level2::forget_archive_day("KLOT", day);
  }
  std::size_t volume_gets() const {
    return store.get_count(kStartBucket, fmt::format("{:%Y/%m/%d}/KLOT/{}", kStartDay, kStartVolume));
  }
  std::size_t day_listings() const {
    return store.list_count(kStartBucket, fmt::format("{:%Y/%m/%d}/KLOT", kStartDay));
  }

  test_support::LoopbackOnly loopback;
  test_support::TempHome home;
  test_support::ScopedEnv link{"GUSTLINE_GOTO", "gustline://goto/KLOT,-88.08,41.6,7"};
  test_support::ScopedEnv no_cpu_wind{"GUSTLINE_CPU_WIND", nullptr};
  std::shared_ptr<base::VirtualClock> wall = std::make_shared<base::VirtualClock>(base::SysTime(kStartDay) + 12h);
  test_support::ObjectStoreServer store{{kStartBucket, std::string(radar_archive::kChunksBucket)}};
};

TEST_F(StartBeforeWindow, TheLinkedRadarIsAskedForAndTakenBeforeAnyWindowOrFrame) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/" + kStartVolume);
  store.put(kStartBucket, fmt::format("{:%Y/%m/%d}/KLOT/{}", kStartDay, kStartVolume), test_support::slurp(volume),
            base::SysTime(kStartDay));
  ASSERT_EQ(ImGui::GetCurrentContext(), nullptr) << "the case must run with no toolkit context";

  CreationContext ctx;
  ctx.gpu_attached_later = true;
  auto built = new_app(std::move(ctx));
  ASSERT_TRUE(built) << built.error();
  std::unique_ptr<App> app = std::move(*built);
  ASSERT_EQ(app->panes.size(), 1u);
  EXPECT_EQ(app->panes[0].site, "KLOT");
  EXPECT_EQ(app->renderer, nullptr);

  start_requests_before_window(*app);
  // The pane knows its requests are under way, so the first frame's step
  // asks nothing again.
  Pane& pane = app->panes[0];
  EXPECT_TRUE(pane.loading);
  EXPECT_TRUE(pane.frame_list_loading);
  ASSERT_TRUE(test_support::wait_until([&] { return volume_gets() > 0; }, 120s, 1ms))
      << "the volume was never asked for";
  EXPECT_GE(day_listings(), 1u);
  // The answers, taken as the first frame's intake takes them.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        drain_radar_messages(*app, *app, *app, steady_clock::now());
        return !pane.loading && !pane.frame_list_loading && pane.scan;
      },
      120s, 1ms))
      << "the volume never came";
  EXPECT_EQ(pane.shown_archive_key, kStartVolume);
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);

  // Then the window's GPU state, and its failure as the start tells it.
  ASSERT_TRUE(attach_gpu(*app, GpuState{"test adapter", 8192, {}}));
  EXPECT_EQ(app->max_texture_side, 8192u);
  const auto refused = attach_gpu(*app, GpuState{"test adapter", 8192, []() -> base::Result<std::shared_ptr<MapRenderer>> {
                                                   return base::fail("GLSL 3.30 is not supported");
                                                 }});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot build the map renderer: GLSL 3.30 is not supported");
}

// Before the first frame the shell takes the answers that came while the
// window came up and asks for each pane's sweep image, so the first frame's
// layer step finds it built and draws the sweep at once.
TEST_F(StartBeforeWindow, TheFirstFramesLayerStepFindsTheSweepBuiltBeforeIt) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/" + kStartVolume);
  store.put(kStartBucket, fmt::format("{:%Y/%m/%d}/KLOT/{}", kStartDay, kStartVolume), test_support::slurp(volume),
            base::SysTime(kStartDay));
  CreationContext ctx;
  ctx.gpu_attached_later = true;
  auto built = new_app(std::move(ctx));
  ASSERT_TRUE(built) << built.error();
  App& app = **built;
  start_requests_before_window(app);
  Pane& pane = app.panes[0];
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        drain_radar_messages(app, app, app, steady_clock::now());
        return !pane.loading && pane.scan;
      },
      120s, 1ms));
  // Only the sweep image's build wakes the frame from here.
  std::atomic<bool> woken{false};
  app.repaint = [&woken] { woken.store(true); };

  take_answers_before_first_frame(app);
  ASSERT_TRUE(pane.scan->building) << "no sweep image asked for before the first frame";
  ASSERT_TRUE(test_support::wait_until([&] { return woken.load(); }, 120s, 1ms));

  const SweepBuilds builds{{app.runtime.get(), app.repaint}, app.dealias_references};
  const RadarLayerInputs in{app.color_tables, app.settings.dealias_velocity, false, {}, app.dealias_references.get(),
                            &builds};
  RadarBuildKeys keys;
  const RadarLayerStep first = radar_layer_step(pane, 0, keys, in);
  EXPECT_TRUE(first.draw);
  ASSERT_TRUE(first.radar) << "the first frame would wait a frame more for its sweep";
  EXPECT_GT(first.radar->gates, 0u);
}

}  // namespace
}  // namespace gustline
