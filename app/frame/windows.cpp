#include "app/frame/windows.hpp"

#include "app/frame/camera_links.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/camera.hpp"
#include "app/pane/site_pick.hpp"
#include "app/pane/spotter_details.hpp"
#include "app/pane/time_labels.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "base/http.hpp"
#include "base/log.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

std::optional<PlacefileManagerOutcome> placefile_manager_phase(App& app) {
  auto& state = app.ui->placefile_manager;
  if (!state.open) return std::nullopt;
  std::optional<PlacefileManagerOutcome> out;
  auto window = show_side_drawer(app.ui->drawer, kPlacefileManagerTitle, state.open, 0, 520,
                                 new_tool_window(kPlacefileManagerTitle));
  if (!window) return out;
  if (begin_tool_window(*window)) {
    note_window(kPlacefileManagerTitle);
    out = draw_placefile_manager(placefile_manager_view(app), state.buffers);
  }
  ImGui::End();
  return out;
}

void take_picked_spotter(App& app) {
  if (!app.picked_spotter) return;
  const dezova::Spotter spotter = std::move(*app.picked_spotter);
  app.picked_spotter.reset();
  const std::optional<std::string> site =
      app.active_pane < app.panes.size() ? app.panes[app.active_pane].site : std::nullopt;
  app.ui->feature_details = spotter_detail(spotter, site_time_zone(site, app.settings.time_display));
}

std::optional<FeatureDetailsOutcome> feature_details_phase(App& app) {
  if (!app.ui->feature_details) return std::nullopt;
  // A card's picture once it arrived, or why it will not; until then its loading line.
  std::optional<DetailPicture> picture;
  std::optional<std::string> failure;
  if (const auto& key = app.ui->feature_details->image_key) {
    const auto it = app.feeds.picture_textures.find(*key);
    if (it != app.feeds.picture_textures.end() && it->second)
      picture = DetailPicture{it->second->handle.id(), static_cast<float>(it->second->width),
                              static_cast<float>(it->second->height)};
    if (const auto failed = app.feeds.picture_failures.find(*key); failed != app.feeds.picture_failures.end())
      failure = failed->second;
  }
  return show_feature_details(*app.ui->feature_details, picture, app.ui->popover_anchor.value_or(std::array{0.0f, 0.0f}),
                              failure);
}

void apply_feature_details_outcome(App& app, const FeatureDetailsOutcome& outcome, ActionHost& host) {
  if (outcome.open_address) {
    if (base::is_http_url(*outcome.open_address))
      host.open_address(*outcome.open_address);
    else
      base::log_warn("gustline::ui::detail_window", "could not open {}: not a web address", *outcome.open_address);
  }
  if (outcome.closed) {
    app.ui->feature_details.reset();
    app.ui->popover_anchor.reset();
  }
}

std::optional<VideoWindowOutcome> video_window_phase(App& app) {
  if (!app.video_window) return std::nullopt;
  VideoWindow& video = *app.video_window;
  if (auto frame = take_new_camera_frame(video.player, video.seen_frame)) {
    video.texture = app.ui_textures.load("video", *frame);
  }
  // The player's worker asks for no frame: the window looks again soon.
  request_ui_frame_within(0.033);
  const VideoWindowView view =
      video_window_view(video.name, video.url, camera_status_snapshot(video.player), video.texture != nullptr);
  bool open = true;
  ToolWindow tool = new_tool_window(view.title);
  tool.title = view.window_name;
  std::optional<VideoWindowOutcome> out;
  auto window = show_side_drawer(app.ui->drawer, view.title, open, 0, 480, std::move(tool));
  if (window) {
    if (begin_tool_window(*window)) {
      note_window(view.title);
      std::optional<DetailPicture> picture;
      if (video.texture)
        picture = DetailPicture{video.texture->handle.id(), static_cast<float>(video.texture->width),
                                static_cast<float>(video.texture->height)};
      out = show_video_body(view, picture);
    }
    ImGui::End();
  }
  if (!open) {
    if (!out) out.emplace();
    out->closed = true;
  }
  return out;
}

void apply_video_window_outcome(App& app, const VideoWindowOutcome& outcome, ActionHost& host) {
  if (outcome.open_in_browser && app.video_window) {
    if (const auto error = open_externally(host, app.video_window->url))
      base::log_warn("gustline::ui::video_window", "open stream URL failed: {}", *error);
  }
  if (outcome.closed) app.video_window.reset();
}

std::vector<SiteRow> site_dialog_rows_of(const App& app) {
  // The view's centre: the middle of an empty rectangle at the origin.
  const LonLatPoint centre = screen_to_lonlat(app.panes.at(app.active_pane), PaneRect{}, 0, 0);
  const SiteDialogState& d = *app.ui->site_dialog;
  return site_dialog_rows(d.filter, d.sort_key, d.reverse, centre.lon, centre.lat, app.settings.presets);
}

std::optional<SiteDialogOutcome> site_dialog_phase(App& app) {
  if (!app.ui->site_dialog) return std::nullopt;
  const auto rows = site_dialog_rows_of(app);
  std::optional<SiteDialogOutcome> out;
  bool open = true;
  // Until the side drawer hosts it, the dialog is a window of its own.
  // In the middle, below the pill and right of the panel's column, above the time bar.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, 80), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0));
  ImGui::SetNextWindowSize(ImVec2(460, std::min(600.0f, std::max(200.0f, display.y - 200))),
                           ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kSiteDialogTitle, &open)) {
    note_window(kSiteDialogTitle);
    out = site_dialog_body(*app.ui->site_dialog, rows);
  }
  ImGui::End();
  if (!open) app.ui->site_dialog.reset();
  return out;
}

void apply_site_dialog_outcome(App& app, const SiteDialogOutcome& outcome, Instant now) {
  auto& presets = app.settings.presets;
  if (outcome.toggle_preset) {
    const auto it = std::ranges::find(presets, *outcome.toggle_preset);
    if (it != presets.end())
      presets.erase(it);
    else
      presets.push_back(*outcome.toggle_preset);
  }
  Pane& pane = app.panes.at(app.active_pane);
  if (outcome.clear_site) {
    point_pane_at_site(pane, std::nullopt);
  } else if (outcome.home_site) {
    // A home site the tables do not know would reach the pane's requests and
    // cache keys as it stands: only a known radar, in its table spelling.
    const dezova::RadarSite* home = dezova::find_radar_site(app.settings.default_site);
    if (!home) {
      push_toast(app.toasts, fmt::format("Home site \"{}\" is not a known radar", app.settings.default_site),
                 ToastKind::Error, now);
      return;
    }
    point_pane_at_site(pane, std::string(home->id));
  } else if (outcome.pick) {
    point_pane_at_site(pane, *outcome.pick);
  } else {
    return;
  }
  app.ui->site_dialog.reset();
}

void apply_window_outcomes(App& app, const WindowOutcomes& outcomes, ActionHost& host, Instant now) {
  if (outcomes.site_dialog) apply_site_dialog_outcome(app, *outcomes.site_dialog, now);
  if (outcomes.placefile_manager) apply_placefile_manager_outcome(app, *outcomes.placefile_manager);
  if (outcomes.feature_details) apply_feature_details_outcome(app, *outcomes.feature_details, host);
  if (outcomes.video_window) apply_video_window_outcome(app, *outcomes.video_window, host);
}

}  // namespace gustline
