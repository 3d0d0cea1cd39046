#include "app/frame/overlay_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/frame/placefile_items.hpp"
#include "app/headless/placefile_mesh.hpp"
#include "app/render/feature_mesh.hpp"
#include "app/state/app.hpp"
#include "base/clock.hpp"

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

namespace {

// A tessellated mesh that arrived replaces the one held and goes to the renderer.
void take_overlay_mesh(App& app) {
  auto answer = app.overlay_mesh_job.take();
  if (!answer || !*answer) return;
  app.overlay_mesh = **answer;
  app.overlay_mesh_ready = !app.overlay_mesh.indices.empty();
  app.overlay_mesh_upload = true;
}

}  // namespace

void update_overlay_mesh(App& app, base::UtcTime now) {
  take_overlay_mesh(app);
  const auto items = collect_visible_placefile_items(app, app, app, app, now);
  const auto& warnings = app.feeds.visible_warnings;
  if ((!warnings || warnings->empty()) && items.empty()) {
    app.overlay_mesh_ready = false;
    // Hidden, kept as built; whatever shows next is built anew, and a mesh
    // still being built never shows.
    app.overlay_mesh_key = {};
    app.overlay_mesh_job.drop();
    return;
  }
  // An active index past the panes (a pane just closed) means the last one.
  const double zoom =
      app.panes.empty() ? 0.0 : app.panes[std::min(app.active_pane, app.panes.size() - 1)].zoom;
  const std::int32_t z2 = overlay_zoom_step(zoom);
  // A time range that opened or closed, a view that crossed an item's height
  // and a switch or opacity of the settings change the visible items of the
  // same contents: their fingerprint goes with the contents' identity.
  OverlayMeshKey key{warnings, {}, z2, placefile_items_fingerprint(items)};
  for (const auto& v : items) {
    const auto& payload = app.feeds.placefile_layers[v.layer].payload;
    if (key.payloads.empty() || key.payloads.back() != payload) key.payloads.push_back(payload);
  }
  if (key == app.overlay_mesh_key) return;
  app.overlay_mesh_key = std::move(key);
  // The contents are never changed in place, so the job reads the items
  // where they are, holding the contents they belong to.
  app.overlay_mesh_job.start(
      {app.runtime.get(), app.repaint},
      [warnings = warnings, held = app.overlay_mesh_key.payloads, entries = placefile_overlay_entries(items),
       zoom]() -> std::shared_ptr<const OverlayGeometry> {
        static const Features kNone;
        auto mesh = std::make_shared<OverlayGeometry>(tessellate_polygon_features(warnings ? *warnings : kNone, zoom));
        build_placefile_mesh(*mesh, entries, zoom);
        return mesh;
      },
      nullptr);
  take_overlay_mesh(app);
}

void update_overlay_mesh(App& app) {
  update_overlay_mesh(app, std::chrono::time_point_cast<std::chrono::nanoseconds>(app.frame_times.wall));
}

}  // namespace gustline
