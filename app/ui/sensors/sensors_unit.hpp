#pragma once
// The Sensors page as a unit of the list (app/ui/units): the parts of the
// record it reads and writes, and its rows; it shows while the Sensors
// overlay is on.

#include "app/settings/enums.hpp"
#include "app/ui/sensors/sensors_apply.hpp"
#include "app/ui/sensors/sensors_body.hpp"
#include "app/ui/sensors/sensors_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct SensorsUnit {
  static constexpr UnitRowNames rows{{},
                                     "sensors window",
                                     "sensors window outcome",
                                     DrawPlace::after_point_windows,
                                     ApplyPlace::after_point_windows};

  struct Parts : UnitParts<DrawerState, const AppUi, AppMapState, const AppSettings, const AppFeeds> {
    bool shown;  // the Sensors overlay is on
    template <class Record>
    explicit Parts(Record& r) : UnitParts(r), shown(overlay_on(r.overlays, OverlayKind::Sensors)) {}
  };

  static std::optional<SensorsOutcome> draw(Parts& p) {
    if (!p.shown) return std::nullopt;
    return draw_sensors_page(p.drawer, sensors_view_of(p.ui, p.map, p.settings, p.feeds));
  }
  static void apply(Parts& p, const SensorsOutcome& outcome) { apply_sensors_outcome(p.map, outcome); }
};

}  // namespace gustline
