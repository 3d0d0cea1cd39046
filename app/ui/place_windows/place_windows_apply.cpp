#include "app/ui/place_windows/place_windows_apply.hpp"

#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"

namespace gustline {

void apply_zone_name_card_outcome(AppMapState& app, AppSettings& settings,
                                  const ZoneNameCardOutcome& outcome) {
  if (!app.pending_zone) return;
  if (outcome.name) app.pending_zone->name = *outcome.name;
  if (outcome.save) {
    settings.settings.alert_polygons.push_back(
        AlertPolygon{app.pending_zone->name, app.pending_zone->vertices});
    app.pending_zone.reset();
  } else if (outcome.cancel) {
    app.pending_zone.reset();
  }
}

}  // namespace gustline
