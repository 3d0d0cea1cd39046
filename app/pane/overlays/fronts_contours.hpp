#pragma once
// The coded surface analysis (fronts with their symbols, troughs dashed, the
// highs and lows) and the HRRR contour lines with their labels and caption.

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/map_layer.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "dezova/analysis/contours.hpp"
#include "dezova/feeds/models/contour_fields.hpp"
#include "dezova/feeds/outlooks/fronts.hpp"

namespace gustline {

// Symbols every 34 points from 17 points along each front; only on segments
// that meet the pane, so a long front at a deep zoom costs its visible part.
ShapeList surface_front_shapes(const Pane& pane, const PaneRect& rect, const dezova::SurfaceAnalysis& analysis);

// The fronts as their layer copies them on the frame: the analysis by its
// identity (none: nothing is drawn, the layer is off or nothing came), the
// view, and the strength of its feed (a stale one is drawn weaker).
struct FrontsSnapshot {
  std::shared_ptr<const dezova::SurfaceAnalysis> analysis;
  PaneView view;
  float strength = 1;
};
// Reads only the snapshot: built off the frame.
ViewPicture fronts_picture(const FrontsSnapshot& in);

ShapeColour contour_colour(dezova::ContourKind kind);

struct ContourOverlayInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool active = false;
  dezova::ContourKind kind = dezova::ContourKind::Off;
  std::span<const dezova::ContourLine> lines;
  std::string valid_text;  // the valid time as the caption shows it; empty without one
  MeasureText measure;
  // The window's own boxes over the pane (the status pill, the moment row):
  // the caption goes below any it would meet.
  std::vector<PaneRect> keep_clear;
};

// The lines with their level labels, then the active pane's caption.
ShapeList contour_shapes(const ContourOverlayInput& in);
// The lines with their labels alone: the caption, measured with the
// toolkit's font and kept clear of the window's boxes, stays on the frame.
ShapeList contour_line_shapes(const Pane& pane, const PaneRect& rect, dezova::ContourKind kind,
                              std::span<const dezova::ContourLine> lines);
ShapeList contour_caption_shapes(const ContourOverlayInput& in);

// The contour lines as their layer copies them on the frame: the answer's
// lines by its identity (none: nothing drawn), their kind, the view and the
// strength of the feed.
struct ContoursSnapshot {
  std::shared_ptr<const std::vector<dezova::ContourLine>> lines;
  dezova::ContourKind kind = dezova::ContourKind::Off;
  PaneView view;
  float strength = 1;
};
// Reads only the snapshot: built off the frame.
ViewPicture contour_lines_picture(const ContoursSnapshot& in);

}  // namespace gustline
