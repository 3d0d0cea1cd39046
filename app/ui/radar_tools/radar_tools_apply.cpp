#include "app/ui/radar_tools/radar_tools_apply.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/ui/radar_tools/radar_tools_work.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

OffFrameRunner radar_tools_runner(const App& app) {
  return {app.runtime.get(), app.repaint};
}

// The section's answer once it is there: a section replaces the last one,
// none (nothing to cut) leaves it.
void take_cross_section(App& app) {
  const auto answer = app.section_job.take();
  if (!answer || !*answer) return;
  app.section_texture = app.ui_textures.load("xsection", (*answer)->image);
  app.section_grid = (*answer)->grid;
}

void take_cappi_slice(App& app) {
  const auto answer = app.cappi_job.take();
  if (answer && *answer) app.cappi_texture = app.ui_textures.load("cappi", **answer);
}

}  // namespace

void show_cross_section_tool(App& app, std::size_t index) {
  if (app.section_points.size() < 2 || index >= app.panes.size()) return;
  const Pane& pane = app.panes[index];
  if (!pane.scan || !pane.scan->scan) return;
  const std::uint8_t moment = app.section_moment < kMomentCount ? app.section_moment : 0;
  const LonLat a = app.section_points[0], b = app.section_points[1];
  app.section_volume = pane.scan->scan;
  // Velocity is cut from the images the map draws: dealiased when it is.
  VolumeSweepSource source{pane.scan->scan, app.settings.dealias_velocity ? app.dealias_references : nullptr};
  app.section_job.start(
      radar_tools_runner(app),
      [source = std::move(source), moment, a, b,
       stops = app.color_tables->tables[moment].stops]() -> std::shared_ptr<const SectionPicture> {
        auto built = build_section_picture(source, moment, a, b, stops);
        if (!built) return nullptr;
        auto out = std::make_shared<SectionPicture>();
        out->image = std::move(built->image);
        out->grid = std::make_shared<const dezova::CrossSection>(std::move(built->grid));
        return out;
      },
      nullptr);
  take_cross_section(app);
}

void update_cappi_slice(App& app) {
  const Pane& pane = active_pane(app);
  if (!pane.scan || !pane.scan->scan) {
    app.cappi_texture.reset();
    app.cappi_key.reset();
    app.cappi_job.drop();
    return;
  }
  take_cappi_slice(app);
  CappiKey key{pane.scan->scan, pane.scan->site, std::bit_cast<std::uint32_t>(app.cappi_height)};
  if (app.cappi_key && app.cappi_key->same_as(key)) return;
  // Tried once per key: a height no beam reaches waits for another height or volume.
  app.cappi_key = key;
  app.cappi_job.start(
      radar_tools_runner(app),
      [scan = pane.scan->scan, height = app.cappi_height,
       stops = app.color_tables->tables[0].stops]() -> std::shared_ptr<const RgbaImage> {
        auto built = build_cappi_picture({scan, nullptr}, height, stops);
        return built ? std::make_shared<const RgbaImage>(std::move(*built)) : nullptr;
      },
      nullptr);
  take_cappi_slice(app);
}

void take_volume3d_upload(App& app, const PaneRect& view) {
  if (!(view.width() >= 1 && view.height() >= 1) || !app.volume3d_upload) return;
  if (!app.volume3d_paint) app.volume3d_paint = std::make_shared<Volume3dPaint>();
  app.volume3d_range = std::array<float, 2>{app.volume3d_upload->value_min, app.volume3d_upload->value_max};
  app.volume3d_paint->upload = std::move(app.volume3d_upload->upload);
  app.volume3d_upload.reset();
}

void radar_tools_intake(App& app) {
  take_cross_section(app);
  if (app.section_points.size() == 2 && app.active_pane < app.panes.size()) {
    const Pane& pane = app.panes[app.active_pane];
    if (pane.scan && pane.scan->scan && app.section_volume.lock() != pane.scan->scan)
      show_cross_section_tool(app, app.active_pane);
  }
  if (app.ui->cappi_slice.open) update_cappi_slice(app);
  if (app.ui->volume3d.open && !app.volume3d_paint) app.volume3d_paint = std::make_shared<Volume3dPaint>();
}

void apply_radar_tools_outcome(App& app, const RadarToolsOutcome& out) {
  if (out.wind_profile_closed) overlay_on(app.overlays, OverlayKind::Hodo) = false;
  if (out.cross_section_closed) {
    app.section_grid.reset();
    app.section_texture.reset();
    app.section_points.clear();
    app.section_volume.reset();
    app.section_job.drop();
  } else if (out.section_moment) {
    app.section_moment = *out.section_moment;
    show_cross_section_tool(app, app.active_pane);
  }
  if (out.volume3d) {
    app.volume3d_camera = out.volume3d->camera;
    if (out.volume3d->view && app.volume3d_paint) {
      const PaneRect& view = *out.volume3d->view;
      take_volume3d_upload(app, view);
      Volume3dPaint& paint = *app.volume3d_paint;
      paint.rect = view;
      const auto range = app.volume3d_range.value_or(std::array<float, 2>{-30.0f, 80.0f});
      const float aspect = view.width() / std::max(view.height(), 1.0f);
      paint.uniforms = volume3d_camera_uniforms(
          app.volume3d_camera, aspect, volume3d_lowest_code(app.volume3d_camera.threshold, range[0], range[1]));
    }
  }
  if (out.cappi_height_km) app.cappi_height = std::clamp(*out.cappi_height_km, 0.5f, 15.0f);
  if (out.layers) apply_layer_window_model(app.settings, *out.layers);
}

}  // namespace gustline
