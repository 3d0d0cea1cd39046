#pragma once
// The menu's capture rows: "Save screenshot…", "Copy view to clipboard" and
// the two loop exports, which stay disabled while a loop is being recorded
// or encoded. The body returns the row clicked; the frame starts the work.

#include <cstdint>

namespace gustline {

struct CaptureRowsView {
  bool export_available = true;
};
enum class CaptureRowsAction : std::uint8_t { None, SaveScreenshot, CopyView, ExportGif, ExportMp4 };
CaptureRowsAction draw_capture_rows(const CaptureRowsView& view);
// The two halves, for a menu that puts rows between them: the screenshot
// rows, then the loop exports.
CaptureRowsAction draw_screenshot_rows();
CaptureRowsAction draw_loop_export_rows(const CaptureRowsView& view);

}  // namespace gustline
