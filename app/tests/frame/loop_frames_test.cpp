// A loop's second round shows each frame from the images its first round
// built: a frame the pane showed lately comes back with its images, so the
// step builds nothing and the map only uploads and draws.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "app/pane/pane_scan.hpp"
#include "app/tests/frame/loaded_screen.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

TEST(LoopFrames, TheSecondRoundShowsEachFrameFromTheImagesOfTheFirst) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  LoadedScreen s(volume);
  App& app = s.app;
  Pane& pane = app.panes[0];
  // Three held frames, each its own decoded volume as the cache holds them.
  constexpr std::size_t kFrames = 3;
  pane.frame_keys.clear();
  for (std::size_t i = 0; i < kFrames; ++i) {
    pane.frame_keys.push_back(fmt::format("KLOT20220317_00{:02}42_V06", 6 + i));
    app.volume_cache.put(pane.frame_keys.back(), std::make_shared<const radar_archive::RadarScan>(*volume));
  }
  pane.frame_cursor = pane.frame_keys.size() - 1;
  s.settle();
  s.press_slot(82);  // R

  const auto shown_key = [&] { return SweepCacheKey{static_cast<std::uint8_t>(pane.product), pane.tilt, false}; };
  // The frames whose image the loop showed once; then, in a later round,
  // whether each frame's step found its image at once.
  std::map<std::string, bool> shown_once, image_at_step;
  std::string last_name;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (image_at_step.size() < kFrames && std::chrono::steady_clock::now() < limit) {
    s.frame();
    if (!pane.scan) continue;
    const std::string name = pane.scan->name;
    const bool stepped = std::exchange(last_name, name) != name;
    if (shown_once.size() < kFrames) {
      if (pane.scan->sweeps.contains(shown_key())) shown_once[name] = true;
    } else if (stepped && !image_at_step.contains(name)) {
      image_at_step[name] = pane.scan->sweeps.contains(shown_key());
    }
  }
  ASSERT_EQ(shown_once.size(), kFrames) << "the loop showed every frame's image";
  ASSERT_EQ(image_at_step.size(), kFrames) << "the loop came round again";
  for (const auto& [name, at_once] : image_at_step) EXPECT_TRUE(at_once) << name << ": its image was built again";
}

}  // namespace
}  // namespace gustline
