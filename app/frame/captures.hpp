#pragma once
// The frame's part of captures: screenshots asked of the shell and handed
// back with the next frame, the user's file and clipboard captures, the alert
// snapshot, and the loop export that captures each frame of the active pane.
// Nothing here waits: dialogs, encodes and writes run on the blocking pool
// and answer with toasts.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/image/image.hpp"
#include "app/state/capture_state.hpp"
#include "app/ui/widgets/capture_rows.hpp"

namespace gustline {

struct App;

// A screenshot for a purpose: a file or the clipboard waits in the user's
// slot (a newer request replaces one not yet asked for), an alert snapshot in
// its own; neither replaces a capture already asked of the shell. With
// captions on ("Caption shared images") a file or clipboard capture first
// waits two frames for the caption card.
void request_screenshot(App& app, CapturePurpose purpose);
// "Save screenshot…": the save dialog ("gustline.png"), then a file capture.
void start_screenshot_to_file(App& app);
// "Export loop (GIF)…" / "(MP4)…": the save dialog, then the recorder.
void start_loop_export(App& app, LoopFormat format);
// After the dialog: the recorder on the active pane's frames (at most
// kLoopExportMaxFrames, the newest), or the "no frames" toast.
void begin_loop_export(App& app, LoopFormat format, std::filesystem::path path);

// Once a frame: the dialogs' answers, the screenshot that arrived (if any)
// handed to its purpose, the loop driver, and the next capture asked for.
struct CaptureStep {
  bool want_screenshot = false;  // the shell reads this frame back
  bool busy = false;             // a loop is recording: the next frame soon
};
CaptureStep capture_step(App& app, std::optional<RgbaImage> screenshot);

// The capture asked of the shell is a loop frame: it is read back with the
// map window's drawing alone (no panel, readout or toast over it) and cut to
// the active pane's rectangle (points of a display of `width` x `height`).
struct MapPaneCapture {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::optional<MapPaneCapture> map_pane_capture(const App& app, float width, float height);

// The part of `image` under the rectangle, given in points at `scale` pixels
// a point, held to the image; the whole image when nothing of it is left.
RgbaImage cut_to_points(const RgbaImage& image, const MapPaneCapture& r, float scale_x, float scale_y);

// A capture row clicked (the App menu's or the scrubber's settings').
void apply_capture_rows_action(App& app, CaptureRowsAction action);

// The desktop's clipboard program for a PNG, by the session the window runs
// in: Wayland's `wl-copy`, else X11's `xclip` (which stays behind to serve
// the selection); none without either display.
struct ClipboardCommand {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const ClipboardCommand&) const = default;
};
std::optional<ClipboardCommand> clipboard_image_command(bool wayland, bool x11);

// Frames the caption card is on screen before its capture is asked for.
inline constexpr std::uint8_t kCaptionFrames = 2;

// Whether the export rows are offered (no loop recording or encoding).
bool loop_export_available(const App& app);

}  // namespace gustline
