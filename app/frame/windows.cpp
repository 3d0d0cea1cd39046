/*
 * Draws the placefile manager, the feature details, the video window and the site dialog, and
 * returns what the user did in them as optional outcomes. Each phase leaves at once when it has
 * nothing to show, else builds its data from the state, draws it and passes the answer back for
 * others to apply. The placefile manager and the video window ask the side drawer for a place to
 * draw, while the site dialog begins an ImGui window itself.
 */
#include "app/frame/windows.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

std::optional<PlacefileManagerOutcome> placefile_manager_phase(AppUi& app, const AppSettings& settings,
                                                               const AppFeeds& feeds) {
  auto& state = app.ui->placefile_manager;
  if (!state.open) return std::nullopt;
  std::optional<PlacefileManagerOutcome> out;
  auto window = show_side_drawer(app.ui->drawer, kPlacefileManagerTitle, state.open, 0, 520,
                                 new_tool_window(kPlacefileManagerTitle));
  if (!window) return out;
  if (begin_tool_window(*window)) {
    note_window(kPlacefileManagerTitle);
    out = draw_placefile_manager(placefile_manager_view(settings, feeds, app), state.buffers);
  }
  // ImGui wants End even when the body was skipped; the return above leaves before a window is
  // begun.
  ImGui::End();
  return out;
}

std::optional<FeatureDetailsOutcome> feature_details_phase(const AppUi& app, const AppFeeds& feeds) {
  const auto view = feature_details_view(app, feeds);
  if (!view) return std::nullopt;
  return show_feature_details(view->detail, view->picture, view->anchor, view->failure);
}

std::optional<VideoWindowOutcome> video_window_phase(AppUi& app) {
  if (!app.video_window) return std::nullopt;
  const VideoWindow& video = *app.video_window;
  const VideoWindowView view =
      video_window_view(video.name, video.url, camera_status_snapshot(video.player), video.texture != nullptr);
  // The record has no open flag for the video: holding a value means open, so this local starts
  // true each frame.
  bool open = true;
  ToolWindow tool = new_tool_window(view.title);
  tool.title = view.window_name;
  std::optional<VideoWindowOutcome> out;
  auto window = show_side_drawer(app.ui->drawer, view.title, open, 0, kVideoWindowWidth, std::move(tool));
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
  // A close can come on a frame whose body gave no outcome, so one is made to carry it;
  // app.video_window itself stays.
  if (!open) {
    if (!out) out.emplace();
    out->closed = true;
  }
  return out;
}

std::optional<SiteDialogOutcome> site_dialog_phase(AppUi& app, const AppMapState& map,
                                                   const AppSettings& settings) {
  if (!app.ui->site_dialog) return std::nullopt;
  const auto rows = site_dialog_rows_of(app, map, settings);
  std::optional<SiteDialogOutcome> out;
  bool open = true;
  // Until the side drawer hosts it, the dialog is a window of its own.
  // In the middle, below the pill and right of the panel's column, above the time bar.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, 80), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0));
  // The height leaves 200 pixels of the display free, held within 200 to 600: a display 700 high
  // gives 500, one 1000 high gives 600, one 300 high gives 200.
  ImGui::SetNextWindowSize(ImVec2(460, std::min(600.0f, std::max(200.0f, display.y - 200))),
                           ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kSiteDialogTitle, &open)) {
    note_window(kSiteDialogTitle);
    out = site_dialog_body(*app.ui->site_dialog, rows);
  }
  ImGui::End();
  // Reset only after the body, which is handed this state; the outcome of the closing frame is
  // still returned.
  if (!open) app.ui->site_dialog.reset();
  return out;
}

}  // namespace gustline
