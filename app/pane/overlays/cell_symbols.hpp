#pragma once
// The tracked storm cells of the pane's site: one-hour motion cones with the
// arrival times at the saved places, and the rings, past tracks and forecast
// positions; and the placement of their identifiers among the labels.

#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/label_register.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/settings/records.hpp"

namespace gustline {

// The colour category of a cell: 0 tracked, 1, 2 a cell from a detection alone.
std::uint8_t cell_category(const StormCell& cell);
ShapeColour cell_category_colour(std::uint8_t category);

struct CellOverlayInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool active = false;
  // The cells the active pane allows: its newest volume or no scan, else none.
  std::span<const StormCell> cells;
  bool same_site = false;  // the list belongs to this pane's site (both none counts)
  bool cells_on = false, tracks_on = false, cones_on = false;
  std::span<const Marker> markers;
  const std::unordered_set<std::string>* labelled = nullptr;
  MeasureText measure;
  // Where the arrival list may start: below what floats over the pane's top
  // left corner (the pill); never above 40 points into the pane.
  float list_top = 0;
  // The ring, dot and identifier colour of each cell, in the list's order; a
  // cell past its end wears its category colour.
  std::span<const ShapeColour> ring_colours;
};

// The cones, their centre lines and the active pane's six soonest arrivals.
ShapeList cell_cone_shapes(const CellOverlayInput& in);
// Tracks, forecast points, rings and the identifiers that won a place.
ShapeList cell_symbol_shapes(const CellOverlayInput& in);

// The identifiers whose box fits among the labels of the frame.
std::unordered_set<std::string> place_cell_labels(const CellOverlayInput& in, LabelRegister& labels);

}  // namespace gustline
