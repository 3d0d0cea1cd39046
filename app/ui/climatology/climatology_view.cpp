#include "app/ui/climatology/climatology_view.hpp"

#include "app/state/app_alerts.hpp"

namespace gustline {

TornadoClimatologyInputs climatology_inputs(const AppAlerts& app) {
  TornadoClimatologyInputs in;
  if (app.climatology_point) in.point = std::pair{(*app.climatology_point)[1], (*app.climatology_point)[0]};
  in.tornadoes_loading = app.tornado_tracks.loading;
  in.tornado_error = app.tornado_tracks.error;
  in.tornadoes = app.climatology_tracks;
  in.history = app.warning_history ? &*app.warning_history : nullptr;
  in.history_pending = app.warning_history_rx != nullptr;
  return in;
}

ClimatologyView climatology_view(const AppAlerts& app) {
  return {tornado_climatology_view(climatology_inputs(app)), app.climatology_tracks};
}

}  // namespace gustline
