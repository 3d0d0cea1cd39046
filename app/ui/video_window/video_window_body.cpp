/*
 * Draws the video window as a page of the side drawer and gathers its button and its close into
 * one outcome.
 */
#include "app/ui/video_window/video_window_body.hpp"

#include <imgui.h>

#include <cstdint>

#include "app/ui/widgets/drawer.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {

VideoWindowOutcome show_video_body(const VideoWindowView& view, const std::optional<DetailPicture>& picture) {
  VideoWindowOutcome out;
  const float w = ImGui::GetContentRegionAvail().x;
  if (picture && picture->texture != 0) {
    // The height keeps the picture's shape: 1280 by 720 at a width of 480 gives 270. A picture
    // without a width would divide by zero, so it gets a fixed height.
    const float h = picture->width > 0 ? w * picture->height / picture->width : 270.0f;
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture->texture)), {w, h});
    note_last_item("video picture");
  } else {
    show_camera_placeholder(view.placeholder.value_or(std::string()), 200);
  }
  if (ui_button("Open in browser")) out.open_in_browser = true;
  ImGui::SameLine();
  ImGui::TextDisabled("%s", view.url.c_str());
  note_last_item(view.url);
  return out;
}


std::optional<VideoWindowOutcome> draw_video_window(const VideoWindowFrame& frame, DrawerState& drawer) {
  const VideoWindowView& view = frame.view;
  bool open = true;
  ToolWindow tool = new_tool_window(view.title);
  tool.title = view.window_name;
  std::optional<VideoWindowOutcome> out;
  if (auto window = show_side_drawer(drawer, view.title, open, 0, kVideoWindowWidth, std::move(tool))) {
    if (begin_tool_window(*window)) {
      note_window(view.title);
      out = show_video_body(view, frame.picture);
    }
    // Runs even when begin_tool_window returns false, as ImGui wants an End for each Begin.
    ImGui::End();
  }
  if (!open) {
    // The close can come in a frame that drew no body, so the outcome is made here if there is
    // none.
    if (!out) out.emplace();
    out->closed = true;
  }
  return out;
}

}  // namespace gustline
