#include "app/frame/overlay_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/render/feature_mesh.hpp"

namespace gustline {

std::int32_t overlay_zoom_step(double zoom) {
  const double z2 = std::round(2 * zoom);
  if (std::isnan(z2)) return 0;
  if (z2 >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (z2 <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(z2);
}

void update_overlay_mesh(App& app) {
  if (app.alert_features.empty()) {
    app.overlay_mesh_ready = false;
    return;
  }
  // An active index past the panes (a pane just closed) means the last one.
  const double zoom =
      app.panes.empty() ? 0.0 : app.panes[std::min(app.active_pane, app.panes.size() - 1)].zoom;
  const std::int32_t z2 = overlay_zoom_step(zoom);
  if (app.overlay_generation == app.overlay_mesh_generation && z2 == app.overlay_mesh_zoom2) return;
  app.overlay_mesh = tessellate_polygon_features(app.alert_features, zoom);
  app.overlay_mesh_ready = !app.overlay_mesh.indices.empty();
  app.overlay_mesh_generation = app.overlay_generation;
  app.overlay_mesh_zoom2 = z2;
  app.overlay_mesh_upload = true;
}

}  // namespace gustline
