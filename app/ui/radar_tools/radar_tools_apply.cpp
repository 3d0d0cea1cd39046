/*
 * Starts and collects the off-frame builds of the cross-section and the CAPPI slice, hands a
 * finished 3D build to its paint, and writes back what the user changed. The intake runs before
 * the pages draw: it takes finished answers and starts builds for a volume not asked for yet. The
 * outcome step runs after them and may change the moment, height or camera that the next build or
 * paint reads. The volume asked for is remembered when a build starts, so an unchanged one is not
 * built again every frame.
 */
#include "app/ui/radar_tools/radar_tools_apply.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

#include "app/pane/pane_scan.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/radar_tools/radar_tools_work.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

OffFrameRunner radar_tools_runner(const AppServices& services) {
  return {services.runtime.get(), services.repaint};
}

// The section's answer once it is there: a section replaces the last one,
// none (nothing to cut) leaves it.
void take_cross_section(CrossSectionState& section, AppServices& services) {
  const auto answer = section.job.take();
  if (!answer || !*answer) return;
  // Texture and grid change together: the view takes its picture from one and its axes from the
  // other.
  section.texture = services.ui_textures.load("xsection", (*answer)->image);
  section.grid = (*answer)->grid;
}

void take_cappi_slice(CappiSliceState& cappi, AppServices& services) {
  const auto answer = cappi.job.take();
  if (answer && *answer) cappi.texture = services.ui_textures.load("cappi", **answer);
}

}  // namespace

void show_cross_section_tool(AppUi& ui, const AppMapState& map, const AppSettings& settings, AppServices& services,
                             std::size_t index) {
  CrossSectionState& section = ui.ui->radar_tools->section;
  if (map.section_points.size() < 2 || index >= map.panes.size()) return;
  const Pane& pane = map.panes[index];
  if (!pane.scan || !pane.scan->scan) return;
  // A moment past the last one falls back to 0, since it indexes the colour tables below.
  const std::uint8_t moment = section.moment < kMomentCount ? section.moment : 0;
  const LonLat a = map.section_points[0], b = map.section_points[1];
  // Recorded before the answer is known: the intake compares this volume, so a build that yields
  // nothing is not started again every frame.
  section.volume = pane.scan->scan;
  // Velocity is cut from the images the map draws: dealiased when it is.
  VolumeSweepSource source{pane.scan->scan, settings.settings.dealias_velocity ? map.dealias_references : nullptr};
  section.job.start(
      radar_tools_runner(services),
      [source = std::move(source), moment, a, b,
       stops = map.color_tables->tables[moment].stops]() -> std::shared_ptr<const SectionPicture> {
        auto built = build_section_picture(source, moment, a, b, stops);
        if (!built) return nullptr;
        auto out = std::make_shared<SectionPicture>();
        out->image = std::move(built->image);
        out->grid = std::make_shared<const dezova::CrossSection>(std::move(built->grid));
        return out;
      },
      nullptr);
  take_cross_section(section, services);
}

void update_cappi_slice(AppUi& ui, const AppMapState& map, AppServices& services) {
  CappiSliceState& cappi = ui.ui->radar_tools->cappi;
  // at() throws when active_pane names no pane, so the caller needs a valid one.
  const Pane& pane = map.panes.at(map.active_pane);
  if (!pane.scan || !pane.scan->scan) {
    cappi.texture.reset();
    // With the key gone, the same volume is built again when it comes back to the pane.
    cappi.key.reset();
    cappi.job.drop();
    return;
  }
  // Taken before the key test, because the early return for an unchanged key would otherwise leave
  // a finished picture uncollected.
  take_cappi_slice(cappi, services);
  CappiKey key{pane.scan->scan, pane.scan->site, std::bit_cast<std::uint32_t>(cappi.height)};
  if (cappi.key && cappi.key->same_as(key)) return;
  // Tried once per key: a height no beam reaches waits for another height or volume.
  cappi.key = key;
  cappi.job.start(
      radar_tools_runner(services),
      [scan = pane.scan->scan, height = cappi.height,
       stops = map.color_tables->tables[0].stops]() -> std::shared_ptr<const RgbaImage> {
        auto built = build_cappi_picture({scan, nullptr}, height, stops);
        return built ? std::make_shared<const RgbaImage>(std::move(*built)) : nullptr;
      },
      nullptr);
  take_cappi_slice(cappi, services);
}

void take_volume3d_upload(Volume3dWindowState& state, const PaneRect& view) {
  // The negated test refuses a NaN size too. A refused upload stays pending for a later frame.
  if (!(view.width() >= 1 && view.height() >= 1) || !state.upload) return;
  if (!state.paint) state.paint = std::make_shared<Volume3dPaint>();
  state.range = std::array<float, 2>{state.upload->value_min, state.upload->value_max};
  state.paint->upload = std::move(state.upload->upload);
  state.upload.reset();
}

void radar_tools_intake(AppUi& ui, const AppMapState& map, const AppSettings& settings, AppServices& services) {
  RadarToolsState& tools = ui.ui->radar_tools;
  take_cross_section(tools.section, services);
  if (map.section_points.size() == 2 && map.active_pane < map.panes.size()) {
    const Pane& pane = map.panes[map.active_pane];
    // lock() gives null when nothing was asked yet or the old volume is gone, and both count as a
    // change. Only the volume is compared, not the points.
    if (pane.scan && pane.scan->scan && tools.section.volume.lock() != pane.scan->scan)
      show_cross_section_tool(ui, map, settings, services, map.active_pane);
  }
  if (tools.cappi.open) update_cappi_slice(ui, map, services);
  // The draw step passes this paint's raw pointer to the callback, so it has to exist before the
  // pages draw.
  if (tools.volume3d.open && !tools.volume3d.paint) tools.volume3d.paint = std::make_shared<Volume3dPaint>();
}

void apply_radar_tools_outcome(AppUi& ui, AppMapState& map, AppSettings& settings, AppServices& services,
                               const RadarToolsOutcome& out) {
  RadarToolsState& tools = ui.ui->radar_tools;
  if (out.wind_profile_closed) overlay_on(map.overlays, OverlayKind::Hodo) = false;
  if (out.cross_section_closed) {
    tools.section.grid.reset();
    tools.section.texture.reset();
    // Without points the intake has nothing to rebuild, and dropping the job below keeps a late
    // answer from bringing the closed section back.
    map.section_points.clear();
    tools.section.volume.reset();
    tools.section.job.drop();
  } else if (out.section_moment) {
    // Set first, because the build reads the moment from the state.
    tools.section.moment = *out.section_moment;
    show_cross_section_tool(ui, map, settings, services, map.active_pane);
  }
  if (out.volume3d) {
    Volume3dWindowState& v = tools.volume3d;
    v.camera = out.volume3d->camera;
    if (out.volume3d->view && v.paint) {
      const PaneRect& view = *out.volume3d->view;
      // Comes before the uniforms: it may replace the range from which the threshold's code is
      // worked out.
      take_volume3d_upload(v, view);
      Volume3dPaint& paint = *v.paint;
      paint.rect = view;
      const auto range = v.range.value_or(std::array<float, 2>{-30.0f, 80.0f});
      const float aspect = view.width() / std::max(view.height(), 1.0f);
      paint.uniforms =
          volume3d_camera_uniforms(v.camera, aspect, volume3d_lowest_code(v.camera.threshold, range[0], range[1]));
    }
  }
  // A height of 0.2 becomes 0.5 and 20 becomes 15. The next intake then sees another key and
  // starts a build.
  if (out.cappi_height_km) tools.cappi.height = std::clamp(*out.cappi_height_km, 0.5f, 15.0f);
  if (out.layers) apply_layer_window_model(settings.settings, *out.layers);
}

}  // namespace gustline
