#pragma once
// The place windows as units of the list (app/ui/units): the zone name
// card, and the place windows with their popovers; the parts of the record
// each reads and writes, and their rows.

#include "app/ui/place_windows/place_windows_apply.hpp"
#include "app/ui/place_windows/place_windows_body.hpp"
#include "app/ui/place_windows/place_windows_state.hpp"
#include "app/ui/place_windows/place_windows_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct UiState;

struct ZoneNameCardUnit {
  static constexpr UnitRowNames rows{{},
                                     "zone name card",
                                     "zone name card outcome",
                                     DrawPlace::after_storm_cells,
                                     ApplyPlace::after_point_windows};

  using Parts = UnitParts<const PlaceWindowsState, AppUi, AppSettings>;

  static std::optional<ZoneNameCardOutcome> draw(Parts& p) {
    const auto view = zone_name_card_view(p.state);
    if (!view) return std::nullopt;
    return show_zone_name_card_window(*view);
  }
  static void apply(Parts& p, const ZoneNameCardOutcome& outcome) {
    apply_zone_name_card_outcome(p.ui, p.settings, outcome);
  }
};

struct PlaceWindowsUnit {
  static constexpr UnitRowNames rows{{},
                                     "place windows",
                                     "place windows outcome",
                                     DrawPlace::after_storm_cells,
                                     ApplyPlace::after_point_windows};

  struct Parts : UnitParts<AppUi, const AppMapState, AppSettings, AppServices> {
    UiState& windows;  // the popovers and the drawer the windows stand in
    template <class Record>
    explicit Parts(Record& r) : UnitParts(r), windows(*r.ui) {}
  };

  static std::optional<PlaceWindowsOutcome> draw(Parts& p) {
    return draw_place_windows_body(p.windows, place_windows_view(p.map, p.settings, p.ui));
  }
  static void apply(Parts& p, const PlaceWindowsOutcome& outcome, const UnitFrame& frame) {
    apply_place_windows_outcome(p.ui, p.settings, p.services, outcome, *frame.host);
  }
};

}  // namespace gustline
