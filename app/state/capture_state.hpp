#pragma once
// Pictures of the window as drawn: a screenshot is asked of the shell, which
// reads the frame back and hands it in with the next frame. Captures wait in
// their own slots (the user's screenshot, the alert snapshot, the loop's next
// frame) and are asked one at a time, so none replaces one in flight. The loop
// recorder drives one capture per animation frame; its frames are encoded on
// the blocking pool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/image/image.hpp"
#include "base/channel.hpp"

namespace gustline {

enum class CaptureKind : std::uint8_t { SaveFile = 0, CopyToClipboard = 1, LoopFrame = 2, AlertSnapshot = 3 };

struct CapturePurpose {
  CaptureKind kind = CaptureKind::SaveFile;
  std::filesystem::path path;  // SaveFile
  std::string alert_text;      // AlertSnapshot
  friend bool operator==(const CapturePurpose&, const CapturePurpose&) = default;
};

enum class LoopFormat : std::uint8_t { Gif = 0, Mp4 = 1 };

// Frames wait this many frames before each capture, and the loop holds at
// most this many: each is kept as raw RGBA until the encode.
inline constexpr std::uint8_t kLoopSettleFrames = 12;
inline constexpr std::size_t kLoopExportMaxFrames = 120;

// Where the exported pane stood: it goes back there once its frames are in.
struct LoopReturn {
  std::size_t pane = 0;
  std::optional<std::string> site;
  bool live = false, playing = false, looping = false, loop_range_on = false;
  std::size_t loop_start = 0, loop_end = 0, cursor = 0;
  std::optional<std::string> key;  // the frame the cursor stood on
};

struct LoopRecorder {
  std::optional<LoopReturn> back;
  std::filesystem::path path;
  std::vector<RgbaImage> frames;
  std::size_t remaining = 0;
  LoopFormat format = LoopFormat::Gif;
  bool capture_in_flight = false;
  std::uint8_t settle = kLoopSettleFrames;
  int waited = 0;  // frames waited for the frame's volume to be on screen
};

// A save dialog's answer for a capture or a loop export (none: cancelled).
struct CaptureDialogAnswer {
  std::optional<LoopFormat> loop;  // none: a screenshot to a file
  std::optional<std::filesystem::path> path;
};

struct CaptureState {
  std::optional<CapturePurpose> user_capture;            // waiting; a newer one replaces it
  std::optional<std::string> pending_alert_snapshot;     // waiting; a newer alert replaces it
  std::optional<CapturePurpose> pending_capture;         // asked of the shell, not yet received
  std::optional<LoopRecorder> loop_recorder;
  bool loop_encoding = false;  // a finished loop is being encoded
  bool save_dialog_open = false;
  std::shared_ptr<base::Channel<CaptureDialogAnswer>> dialog_answers =
      base::make_channel<CaptureDialogAnswer>();
  std::shared_ptr<base::Channel<bool>> loop_done = base::make_channel<bool>();
  // With captions on, a file or clipboard capture first waits here while the
  // caption card is drawn; at 0 it moves to `user_capture`, whence the next
  // free capture step asks the shell for it as `pending_capture`.
  std::optional<CapturePurpose> pending_caption_capture;
  std::uint8_t caption_countdown = 0;
};

// Whether the export rows are offered (no loop recording or encoding, no
// save dialog open).
inline bool loop_export_available(const CaptureState& c) {
  return !c.loop_recorder && !c.loop_encoding && !c.save_dialog_open;
}

}  // namespace gustline
