// A start with a link asks for its radar before the window exists: the
// record is built without a GPU (no GL context, no toolkit context), its
// first requests leave at once, the volume comes back and is taken as the
// first frame would take it, and the first frame's own step asks nothing
// twice. The GPU state joins the record afterwards.

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <string>

#include "app/frame/action_host.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/pane_data.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "base/clock.hpp"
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
  // The first frame's step, while those requests are still under way.
  FrameActionHost host(*app);
  (void)run_pane_data_step(*app, steady_clock::now(), host);
  Pane& pane = app->panes[0];
  // The answers, taken as the first frame's intake takes them.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        drain_radar_messages(*app, *app, *app, steady_clock::now());
        return !pane.loading && !pane.frame_list_loading && pane.scan;
      },
      120s, 1ms))
      << "the volume never came: " << volume_gets() << " downloads asked";
  EXPECT_EQ(pane.shown_archive_key, kStartVolume);
  EXPECT_EQ(volume_gets(), 1u) << "the first frame asked for the volume again";
  EXPECT_EQ(day_listings(), 1u) << "the first frame listed the day again";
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

}  // namespace
}  // namespace gustline
