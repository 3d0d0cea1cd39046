// The two-pane check against a real renderer and against one that keeps a
// single camera for every pane.

#include <gtest/gtest.h>

#include "app/headless/gpu_device.hpp"
#include "app/headless/multipane.hpp"
#include "app/headless/offscreen.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace gustline;

// Echo fills gates 40 to 79 of 120 in each row, roughly 42 to 81 km out; the other gates stay 0.
// Codes run from 100 to 199 and repeat after a hundred rows, so the ring also varies with azimuth.
dezova::SweepImage ring_sweep() {
  dezova::SweepImage s;
  s.gate_count = 120;
  s.codes.assign(s.az_bins * s.gate_count, 0);
  for (std::size_t row = 0; row < s.az_bins; ++row)
    for (std::size_t g = 40; g < 80; ++g)
      s.codes[row * s.gate_count + g] = static_cast<std::uint8_t>(100 + row % 100);
  s.first_gate_km = 2;
  s.gate_interval_km = 1;
  s.radar_lat = 35.33f;
  s.radar_lon = -97.28f;
  s.value_min = -32;
  s.value_max = 95;
  return s;
}

// The image size is set through a free function and outlives a test, so TearDown puts 1000 back.
// GoogleTest runs TearDown even when the ASSERT in SetUp fails, and skips only the test body.
class MultipaneCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    set_headless_image_size(256);
    auto d = create_headless_gpu_device();
    ASSERT_TRUE(d) << d.error();
    device.emplace(std::move(*d));
  }
  void TearDown() override { set_headless_image_size(1000); }
  std::optional<HeadlessGpuDevice> device;
  test_support::TempDir dir;
};

TEST_F(MultipaneCheck, KeepsPanesApartOnTheRealRenderer) {
  testing::internal::CaptureStdout();
  const auto st = multipane_check(ring_sweep(), prepare_map_frame, dir.path());
  // The capture ends before the first ASSERT: an early return with it still open would break the
  // next test's CaptureStdout.
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(
      out,
      "wrote pane0.png\nwrote pane1.png\npane0 unaffected by pane1 prepare: true; pane0 != pane1: true\n"
      "multi-pane render PASS\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pane0.png"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pane1.png"));
}

TEST_F(MultipaneCheck, CatchesARendererWithOneCameraForAllPanes) {
  // Every pane lands in one set of view state, as with one shared camera buffer.
  const PanePrepare shared = [](MapRenderer& r, const MapFrame& f) {
    MapFrame one = f;
    // With one id for both panes, the second prepare overwrites what the first one stored.
    one.view_id = 0;
    prepare_map_frame(r, one);
  };
  testing::internal::CaptureStdout();
  const auto st = multipane_check(ring_sweep(), shared, dir.path());
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "FAIL: pane 0 was clobbered by pane 1's prepare");
  EXPECT_NE(out.find("pane0 unaffected by pane1 prepare: false; "), std::string::npos) << out;
  EXPECT_EQ(out.find("PASS"), std::string::npos);
}

TEST_F(MultipaneCheck, CatchesPanesThatIgnoreTheirCameras) {
  const PanePrepare same_camera = [](MapRenderer& r, const MapFrame& f) {
    MapFrame centred = f;
    // Panes keep their own view_id here, so the clobber test passes and the check fails later, on
    // comparing the two pictures.
    centred.camera.center_x = 0.5f;
    prepare_map_frame(r, centred);
  };
  testing::internal::CaptureStdout();
  const auto st = multipane_check(ring_sweep(), same_camera, dir.path());
  // The text is not needed, but the call ends the capture.
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "FAIL: panes with different cameras rendered identically");
}

}  // namespace
