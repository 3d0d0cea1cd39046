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

// One feed that cannot be had is drawn as empty; with neither there is
// nothing to draw, and the job fails with the last feed's error.
base::Result<std::pair<std::vector<dezova::GeoFeature>, std::vector<dezova::GeoFeature>>>
headless_outlook_job(const base::HttpClient& client) {
  FetchTally tally;
  const auto take = [&](base::Result<std::vector<dezova::GeoFeature>> got) {
    if (!got) {
      tally.failed(got.error());
      return std::vector<dezova::GeoFeature>{};
    }
    tally.succeeded();
    return std::move(*got);
  };
  auto alerts = take(dezova::fetch_nws_active_alerts(client, {}));
  auto outlook = take(dezova::fetch_spc_outlooks(client, 1, dezova::OutlookCategory::Categorical));
  if (auto none = tally.every_fetch_failed(); !none) return base::fail(none.error());
  return std::pair{std::move(alerts), std::move(outlook)};
}

base::Status run_headless_overlay(const std::string& out) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto fetched = headless_outlook_job(frame.client());
    if (!fetched) return base::fail(fetched.error());
    auto& [alerts, outlook] = *fetched;
    std::vector<dezova::GeoFeature> features = std::move(alerts);
    features.insert(features.end(), std::make_move_iterator(outlook.begin()),
                    std::make_move_iterator(outlook.end()));
    report("overlay features: {}", features.size());

    const HeadlessView view = camera_from_cam_env(-97.0, 38.0, 4.0);
    HeadlessFrame f;
    HeadlessBasemap basemap = render_headless_basemap(view);
    const std::string_view note = basemap.note;
    move_basemap_into(std::move(basemap), f);
    // Outline widths are fixed for the national view's zoom, whatever the
    // camera: the picture is meant to be read at that scale.
    OverlayGeometry mesh = tessellate_polygon_features(features, 4.0);
    report("tessellated {} verts / {} indices", mesh.vertices.size(), mesh.indices.size());
    f.view_id = 0;
    f.camera = headless_camera(view, headless_image_size());
    f.overlay = std::move(mesh);
    f.draw_overlay = true;
    return render_offscreen_frame(std::move(f), out, note);
  });
}

}  // namespace gustline
