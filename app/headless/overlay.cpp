// --headless-overlay [FILE]: the national warning polygons and the day-1
// convective outlook over the basemap, without a window.

#include <utility>
#include <vector>

#include "app/headless/basemap.hpp"
#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/view.hpp"
#include "app/render/feature_mesh.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/outlooks/spc.hpp"

namespace gustline {

// Neither feed stops the picture: one that cannot be had is drawn as empty.
std::pair<std::vector<dezova::GeoFeature>, std::vector<dezova::GeoFeature>> headless_outlook_job(
    const base::HttpClient& client) {
  auto alerts = dezova::fetch_nws_active_alerts(client, {});
  auto outlook = dezova::fetch_spc_outlooks(client, 1, dezova::OutlookCategory::Categorical);
  return {alerts ? std::move(*alerts) : std::vector<dezova::GeoFeature>{},
          outlook ? std::move(*outlook) : std::vector<dezova::GeoFeature>{}};
}

base::Status run_headless_overlay(const std::string& out) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto [alerts, outlook] = headless_outlook_job(frame.client());
    std::vector<dezova::GeoFeature> features = std::move(alerts);
    features.insert(features.end(), std::make_move_iterator(outlook.begin()),
                    std::make_move_iterator(outlook.end()));
    report("overlay features: {}", features.size());

    const HeadlessView view = camera_from_cam_env(-97.0, 38.0, 4.0);
    HeadlessFrame f;
    move_basemap_into(render_headless_basemap(view), f);
    // Outline widths are fixed for the national view's zoom, whatever the
    // camera: the picture is meant to be read at that scale.
    OverlayGeometry mesh = tessellate_polygon_features(features, 4.0);
    report("tessellated {} verts / {} indices", mesh.vertices.size(), mesh.indices.size());
    f.view_id = 0;
    f.camera = headless_camera(view, headless_image_size());
    f.overlay = std::move(mesh);
    f.draw_overlay = true;
    return render_offscreen_frame(std::move(f), out);
  });
}

}  // namespace gustline
