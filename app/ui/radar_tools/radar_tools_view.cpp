#include "app/ui/radar_tools/radar_tools_view.hpp"

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/radar_tools/xsection_axes.hpp"

namespace gustline {

ToolPicture radar_tools_picture(const SharedUiTexture& t) {
  return t ? ToolPicture{t->toolkit_id(), float(t->width), float(t->height)} : ToolPicture{};
}

RadarToolsView radar_tools_view(const AppMapState& app, const AppFeeds& feeds, const AppSettings& settings,
                                const AppUi& ui) {
  RadarToolsView out;
  if (overlay_on(app.overlays, OverlayKind::Hodo)) {
    WindProfileWindowView& view = out.wind_profile.emplace();
    view.site = feeds.feeds.wind_profile_site;
    if (!feeds.feeds.wind_profiles.empty()) view.newest = feeds.feeds.wind_profiles.back().levels;
    for (const auto& sample : feeds.feeds.wind_profiles) view.columns.push_back({sample.at, sample.levels});
    view.answered = feeds.feeds.wind_profile_answered;
    view.error = feeds.feeds.wind_profile_error;
  }
  if (app.section_grid && app.section_texture) {
    CrossSectionWindowView& view = out.cross_section.emplace();
    view.header = xsection_header_text(app.section_grid->length_km, app.section_grid->top_km);
    view.picture = radar_tools_picture(app.section_texture);
    view.moment = app.section_moment;
    view.axes = xsection_axes(app.section_grid->length_km, app.section_grid->top_km,
                              xsection_height_unit(settings.settings.velocity_unit));
  }
  if (ui.ui->volume3d.open) {
    Volume3dWindowView& view = out.volume3d.emplace();
    view.camera = app.volume3d_camera;
    if (app.volume3d_range) view.value_range = *app.volume3d_range;
    // A build not yet painted already gives the range it will be painted with.
    if (app.volume3d_upload) view.value_range = {app.volume3d_upload->value_min, app.volume3d_upload->value_max};
    view.has_volume = app.volume3d_range || app.volume3d_upload;
  }
  out.cappi_open = ui.ui->cappi_slice.open;
  if (out.cappi_open && app.cappi_texture)
    out.cappi = CappiWindowView{.height_km = app.cappi_height, .picture = radar_tools_picture(app.cappi_texture)};
  if (ui.ui->layer_manager.open) out.layers = layer_window_model(settings.settings, app.panes);
  return out;
}

}  // namespace gustline
