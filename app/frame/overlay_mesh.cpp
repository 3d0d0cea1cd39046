#include "app/frame/overlay_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/frame/placefile_items.hpp"
#include "app/headless/placefile_mesh.hpp"
#include "app/render/feature_mesh.hpp"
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
  const auto items = collect_visible_placefile_items(app, now);
  const auto& warnings = app.feeds.visible_warnings;
  if (warnings.empty() && items.empty()) {
    app.overlay_mesh_ready = false;
    // Hidden, kept as built; whatever shows next is built anew, and a mesh
    // still being built never shows.
    app.overlay_mesh_items = 0;
    app.overlay_mesh_job.drop();
    return;
  }
  // An active index past the panes (a pane just closed) means the last one.
  const double zoom =
      app.panes.empty() ? 0.0 : app.panes[std::min(app.active_pane, app.panes.size() - 1)].zoom;
  const std::int32_t z2 = overlay_zoom_step(zoom);
  // Content that arrived, a time range that opened or closed and a view that
  // crossed an item's height change the visible items without a new
  // generation: their fingerprint goes with it.
  const std::uint64_t visible = placefile_items_fingerprint(items) ^ (app.feeds.placefile_generation * 0x9E3779B97F4A7C15ull);
  if (app.overlay_generation == app.overlay_mesh_generation && z2 == app.overlay_mesh_zoom2 &&
      visible == app.overlay_mesh_items)
    return;
  app.overlay_mesh_generation = app.overlay_generation;
  app.overlay_mesh_zoom2 = z2;
  app.overlay_mesh_items = visible;
  // The job tessellates copies: the layers may change under it meanwhile.
  std::vector<dezova::PlacefileItem> copies;
  std::vector<float> opacities;
  for (const auto& entry : placefile_overlay_entries(items)) {
    copies.push_back(*entry.item);
    opacities.push_back(entry.opacity);
  }
  app.overlay_mesh_job.start(
      {app.runtime.get(), app.repaint},
      [warnings = warnings, copies = std::move(copies), opacities = std::move(opacities),
       zoom]() -> std::shared_ptr<const OverlayGeometry> {
        auto mesh = std::make_shared<OverlayGeometry>(tessellate_polygon_features(warnings, zoom));
        std::vector<PlacefileOverlayEntry> entries;
        for (std::size_t i = 0; i < copies.size(); ++i) entries.push_back({&copies[i], opacities[i]});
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
