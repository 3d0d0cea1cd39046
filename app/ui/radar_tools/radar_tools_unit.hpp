#pragma once
// The radar tool windows (wind profile, cross-section, 3D view, CAPPI slice,
// Layer Manager) as a unit of the list (app/ui/units): the parts of the
// record they read and write, and their rows (the pictures taken before
// they draw; the 3D view painted by the unit's own callback).

#include "app/ui/radar_tools/radar_tools_apply.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/radar_tools/radar_tools_view.hpp"
#include "app/ui/radar_tools/volume3d_paint.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct UiState;

struct RadarToolsUnit {
  static constexpr UnitRowNames rows{"radar tools intake", "radar tool windows", "radar tool outcomes",
                                     DrawPlace::after_point_windows, ApplyPlace::after_point_windows};

  struct Parts : UnitParts<RadarToolsState, AppUi, AppMapState, AppSettings, AppServices, const AppFeeds> {
    UiState& windows;  // the drawer and popovers the pages stand in
    template <class Record>
    explicit Parts(Record& r) : UnitParts(r), windows(*r.ui) {}
  };

  static void intake(Parts& p) { radar_tools_intake(p.ui, p.map, p.settings, p.services); }
  static std::optional<RadarToolsOutcome> draw(Parts& p) {
    return draw_radar_tools_body(p.windows, radar_tools_view(p.map, p.feeds, p.settings, p.ui),
                                 paint_volume3d, p.state.volume3d.paint.get());
  }
  static void apply(Parts& p, const RadarToolsOutcome& outcome) {
    apply_radar_tools_outcome(p.ui, p.map, p.settings, p.services, outcome);
  }
};

}  // namespace gustline
