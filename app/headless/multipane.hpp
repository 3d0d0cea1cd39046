#pragma once
// The two-pane render check: one renderer must keep the state of two panes
// apart, so preparing pane 1 may not change what pane 0 draws.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/render/map_frame.hpp"
#include "app/render/map_renderer.hpp"
#include "base/result.hpp"
#include "dezova/analysis/sweep_image.hpp"

namespace gustline {

// How a pane's frame reaches a renderer: prepare_map_frame, or a test's stand-in.
using PanePrepare = std::function<void(MapRenderer&, const MapFrame&)>;

// The check on an open GPU context: both panes into renderer A, pane 0 alone
// into renderer B; writes pane0.png and pane1.png into `folder`, prints the
// "wrote" lines, the verdict and "multi-pane render PASS". Fails with
// "FAIL: pane 0 was clobbered by pane 1's prepare" or "FAIL: panes with
// different cameras rendered identically".
base::Status multipane_check(const dezova::SweepImage& sweep, const PanePrepare& prepare,
                             const std::filesystem::path& folder);

}  // namespace gustline
