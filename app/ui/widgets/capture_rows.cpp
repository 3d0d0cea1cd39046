/*
 * Draws the menu's capture buttons and hands back a single action for the frame; no capture work
 * happens here.
 */
#include "app/ui/widgets/capture_rows.hpp"

#include <imgui.h>

#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {

CaptureRowsAction draw_capture_rows(const CaptureRowsView& view) {
  const CaptureRowsAction shot = draw_screenshot_rows();
  const CaptureRowsAction loop = draw_loop_export_rows(view);
  // Both halves are drawn before the choice, so a screenshot click does not drop the loop rows for
  // that frame.
  return shot != CaptureRowsAction::None ? shot : loop;
}

CaptureRowsAction draw_screenshot_rows() {
  CaptureRowsAction out = CaptureRowsAction::None;
  if (ui_button("Save screenshot…")) out = CaptureRowsAction::SaveScreenshot;
  if (ui_button("Copy view to clipboard")) out = CaptureRowsAction::CopyView;
  return out;
}

CaptureRowsAction draw_loop_export_rows(const CaptureRowsView& view) {
  CaptureRowsAction out = CaptureRowsAction::None;
  if (!view.export_available) ImGui::BeginDisabled();
  // The flag is tested again beside each button, so the result stays None while exports are
  // unavailable, whatever ui_button returns.
  if (ui_button("Export loop (GIF)…") && view.export_available) out = CaptureRowsAction::ExportGif;
  hover_text("Capture the archive timeline as a looping animation");
  if (ui_button("Export loop (MP4)…") && view.export_available) out = CaptureRowsAction::ExportMp4;
  hover_text("Capture the archive timeline as an MP4 (requires ffmpeg)");
  if (!view.export_available) ImGui::EndDisabled();
  return out;
}

}  // namespace gustline
