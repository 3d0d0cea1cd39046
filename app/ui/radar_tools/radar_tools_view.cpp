/*
 * Copies the record into the plain values the pages draw from, without changing it. A filled
 * optional means its page has something to show this frame, and the body skips the pages left
 * empty. The CAPPI slice is the exception: its open flag travels separately, so that an open page
 * without a picture can show the notice.
 */
#include "app/ui/radar_tools/radar_tools_view.hpp"

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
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
    // The last profile counts as the newest, so the feed has to keep them oldest first; the
    // columns follow the same order.
    if (!feeds.feeds.wind_profiles.empty()) view.newest = feeds.feeds.wind_profiles.back().levels;
    for (const auto& sample : feeds.feeds.wind_profiles) view.columns.push_back({sample.at, sample.levels});
    view.answered = feeds.feeds.wind_profile_answered;
    view.error = feeds.feeds.wind_profile_error;
  }
  const RadarToolsState& tools = ui.ui->radar_tools;
  const CrossSectionState& section = tools.section;
  // Both are needed: the grid gives the lengths for header and axes, the texture the picture.
  if (section.grid && section.texture) {
    CrossSectionWindowView& view = out.cross_section.emplace();
    view.header = xsection_header_text(section.grid->length_km, section.grid->top_km);
    view.picture = radar_tools_picture(section.texture);
    view.moment = section.moment;
    view.axes = xsection_axes(section.grid->length_km, section.grid->top_km,
                              xsection_height_unit(settings.settings.velocity_unit));
  }
  const Volume3dWindowState& v = tools.volume3d;
  if (v.open) {
    Volume3dWindowView& view = out.volume3d.emplace();
    view.camera = v.camera;
    if (v.range) view.value_range = *v.range;
    // A build not yet painted already gives the range it will be painted with.
    if (v.upload) view.value_range = {v.upload->value_min, v.upload->value_max};
    // Either one is enough: a range stays from a volume already taken, an upload is one still
    // waiting for the view.
    view.has_volume = v.range || v.upload;
  }
  out.cappi_open = tools.cappi.open;
  if (out.cappi_open && tools.cappi.texture)
    out.cappi = CappiWindowView{.height_km = tools.cappi.height, .picture = radar_tools_picture(tools.cappi.texture)};
  if (tools.layer_manager.open) out.layers = layer_window_model(settings.settings, app.panes);
  return out;
}

}  // namespace gustline
