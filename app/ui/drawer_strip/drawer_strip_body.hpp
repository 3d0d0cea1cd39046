#pragma once
// The drawer strip's body: the column of icon buttons at the top right of
// the map (layers, background map, alerts with their badge, share, the
// alert-sound mute). It draws the view and returns the clicks and the
// bell's place for the tour; the apply step carries them out.

#include <optional>

#include "app/ui/drawer_strip/drawer_strip_view.hpp"
#include "app/ui/widgets/tour_anchor.hpp"

namespace gustline {

inline constexpr const char* kDrawerStripId = "##drawer_strip";

struct DrawerStripOutcome {
  bool layers = false, basemap = false, alerts = false, share = false;
  bool toggle_mute = false;
  std::optional<TourAnchor> alerts_rect{};  // the bell as drawn: the tour's fourth stop
  bool operator==(const DrawerStripOutcome&) const = default;
};

// The buttons, one under another, inside the window the caller began.
DrawerStripOutcome show_drawer_strip(const DrawerStripView& view);

// The strip in its own borderless area, 70 points in from the right edge of
// the content and 44 down, under the window's buttons.
DrawerStripOutcome host_drawer_strip(const DrawerStripView& view);

}  // namespace gustline
