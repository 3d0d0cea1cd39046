/*
 * Takes pictures of the view and sends them to a file, the clipboard, an alert push or a loop
 * recording. Requests wait in slots of the app's capture state; capture_step, the hub, moves one
 * at a time into pending_capture, asks the shell for an image and delivers it when a later call
 * brings it. A loop is a chain of such captures: each delivery moves the pane's cursor on, until
 * the recorder is full and goes off to be encoded. Dialogs, encoding and writing run as tasks,
 * which answer through shared channels and never touch the app.
 */
#include "app/frame/captures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <fmt/core.h>

#include "app/icon/codec.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/platform/file_dialog.hpp"
#include "app/platform/process.hpp"
#include "app/serve/animation.hpp"
#include "app/state/app.hpp"
#include "app/tasks/snapshot_push.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

constexpr std::string_view kCaptureLog = "gustline::app";
// Frames a loop capture waits at most for its volume to be on screen.
constexpr int kLoopFrameWaitLimit = 600;

void capture_save_dialog(App& app, std::string suggested, std::string extension, std::optional<LoopFormat> loop) {
  // One dialog at a time. The flag set here is cleared only when capture_step receives an answer,
  // so each way out of the task has to send one.
  if (!app.runtime || app.captures.save_dialog_open) return;
  app.captures.save_dialog_open = true;
  spawn_task(*app.runtime, "file dialog",
             [suggested = std::move(suggested), extension = std::move(extension), loop,
              answers = app.captures.dialog_answers, toasts = app.dialog_toasts,
              stop = app.dialog_stop.get_token()] {
               auto answer = run_save_dialog(suggested, save_filter_for(extension), stop);
               if (!answer) {
                 toasts->send({answer.error(), ToastKind::Error});
                 // A failed dialog also answers, without a path; otherwise no further dialog could
                 // open.
                 answers->send({loop, std::nullopt});
                 return;
               }
               answers->send({loop, *answer});
             });
}

// The file capture: encoded by the name's format and written whole, so a
// failed write leaves the file that was there.
void capture_write_file(App& app, RgbaImage image, std::filesystem::path path) {
  if (!app.runtime) return;
  spawn_task(*app.runtime, "screenshot", [image = std::move(image), path = std::move(path), toasts = app.dialog_toasts] {
    // The steps run in a lambda called on the spot, so the first failure ends them and all
    // failures share one log line and toast below.
    auto written = [&]() -> base::Status {
      auto format = image_format_for(path.filename().string());
      if (!format) return base::fail(format.error());
      auto bytes = encode_image(image, *format);
      if (!bytes) return base::fail(bytes.error());
      return base::write_file_atomic(path, *bytes);
    }();
    if (written) {
      base::log_info(kCaptureLog, "screenshot saved: {}", path.string());
      toasts->send({fmt::format("Saved {}", path.string()), ToastKind::Success});
    } else {
      base::log_warn(kCaptureLog, "screenshot save failed: {}", written.error());
      toasts->send({fmt::format("Screenshot failed: {}", written.error()), ToastKind::Error});
    }
  });
}

// The toolkit's clipboard carries text only: the PNG goes to the desktop's
// clipboard program on its standard input, off the frame.
void capture_copy_to_clipboard(App& app, RgbaImage image) {
  if (!app.runtime) return;
  // The environment is read here, before the task starts. A missing display leaves the command
  // empty, which the task reports as a toast.
  const auto command = clipboard_image_command(std::getenv("WAYLAND_DISPLAY") != nullptr,
                                               std::getenv("DISPLAY") != nullptr);
  spawn_task(*app.runtime, "clipboard copy", [image = std::move(image), command, toasts = app.dialog_toasts] {
    auto copied = [&]() -> base::Status {
      if (!command) return base::fail("no X11 or Wayland display to copy to");
      auto png = encode_image(image, ImageFormat::png);
      if (!png) return base::fail(png.error());
      const auto r = run_process(command->program, command->args, {.input = std::move(*png)});
      // Two kinds of failure: here the program could not be run, below it ran but was killed by a
      // signal or exited with a code other than 0.
      if (!r) return base::fail(r.error().not_found ? command->program + " is not installed" : r.error().text);
      if (r->signal != 0 || r->exit_code != 0) return base::fail(command->program + " failed, " + describe_exit(*r));
      return {};
    }();
    if (copied) {
      base::log_info(kCaptureLog, "view copied to clipboard");
      toasts->send({"View copied to clipboard", ToastKind::Success});
    } else {
      base::log_warn(kCaptureLog, "view copy failed: {}", copied.error());
      toasts->send({fmt::format("Copy failed: {}", copied.error()), ToastKind::Error});
    }
  });
}

void capture_alert_snapshot(App& app, RgbaImage image, std::string text) {
  // The topic is read again at delivery, because it may have been cleared between the request and
  // the image.
  const std::string topic(dezova::trim_whitespace(app.settings.ntfy_topic));
  if (topic.empty() || !app.runtime) return;
  spawn_task(*app.runtime, "alert snapshot",
             [image = std::move(image), text = std::move(text), topic, client = app.http_client] {
               auto png = encode_image(image, ImageFormat::png);
               if (!png) {
                 base::log_warn(kCaptureLog, "alert snapshot encode failed: {}", png.error());
                 return;
               }
               base::log_debug(kCaptureLog, "pushing alert snapshot: {} KiB", png->size() / 1024);
               push_alert_snapshot({topic, text, std::move(*png), client});
             });
}

// The exported pane as it was before the export: live again at its newest
// frame, or on the frame it stood on, playing as it played.
void capture_return_pane(App& app, const LoopReturn& back) {
  // Panes can be closed or moved to another site while the loop records; the old state is put back
  // only if the index still fits and the site is the same.
  if (back.pane >= app.panes.size()) return;
  Pane& p = app.panes[back.pane];
  if (p.site != back.site) return;
  p.live = back.live;
  p.playing = back.playing;
  p.looping = back.looping;
  p.loop_range_on = back.loop_range_on;
  p.loop_start = back.loop_start;
  p.loop_end = back.loop_end;
  p.anim_clock.reset();
  const std::size_t n = p.frame_keys.size();
  if (n == 0) return;
  // The frame is looked up by key because the timeline may have changed meanwhile. If the pane
  // stood at index 7 and two older frames have dropped out, the key is found at 5. If the key is
  // gone and four frames are left, the old cursor 7 is held to 3.
  const auto at =
      back.key ? std::find(p.frame_keys.begin(), p.frame_keys.end(), *back.key) : p.frame_keys.end();
  if (back.live && !back.playing)
    p.frame_cursor = n - 1;
  else if (at != p.frame_keys.end())
    p.frame_cursor = static_cast<std::size_t>(at - p.frame_keys.begin());
  else
    p.frame_cursor = std::min(back.cursor, n - 1);
}

// The recording's end: the frames go to the blocking pool with the recorder,
// encoded at 5 frames a second, and the toast says how it went.
void capture_finish_loop(App& app) {
  // Moving out of the optional leaves it engaged, so it is reset as well; otherwise capture_step
  // would go on driving an emptied recorder.
  LoopRecorder rec = std::move(*app.captures.loop_recorder);
  app.captures.loop_recorder.reset();
  // The pane is restored before the recorder moves into the task, and also when there is no
  // runtime to encode with.
  if (rec.back) capture_return_pane(app, *rec.back);
  if (!app.runtime) return;
  app.captures.loop_encoding = true;
  spawn_task(*app.runtime, "loop export",
             [rec = std::move(rec), toasts = app.dialog_toasts, done = app.captures.loop_done, repaint = app.repaint] {
               const std::size_t n = rec.frames.size();
               // Both formats play at the same speed: 5 frames a second is 200 ms a frame.
               const base::Status s = rec.format == LoopFormat::Mp4 ? encode_frames_mp4(rec.frames, 5, rec.path)
                                                                    : encode_frames_gif(rec.frames, 200, rec.path);
               if (s) {
                 base::log_info(kCaptureLog, "loop saved: {} ({} frames)", rec.path.string(), n);
                 toasts->send({fmt::format("Loop saved ({} frames)", n), ToastKind::Success});
               } else {
                 base::log_warn(kCaptureLog, "loop encode failed: {}", s.error());
                 toasts->send({fmt::format("Loop export failed: {}", s.error()), ToastKind::Error});
               }
               // Sent after a failure too, since loop_encoding stays set until capture_step
               // receives this. The repaint asks for a frame in which that can happen.
               done->send(true);
               if (repaint) repaint();
             });
}

Pane* capture_active_pane(App& app) {
  return app.active_pane < app.panes.size() ? &app.panes[app.active_pane] : nullptr;
}

// The frame on screen is the one the cursor names (or its volume failed).
bool capture_frame_shown(const Pane& p) {
  // A cursor past the list names no volume to wait for, so it counts as shown.
  if (p.frame_cursor >= p.frame_keys.size()) return true;
  // A failed volume will not appear; counting it as shown spares the loop the full wait.
  if (!p.error.empty() && !p.loading) return true;
  return p.scan && p.scan->name == p.frame_keys[p.frame_cursor];
}

void capture_deliver(App& app, const CapturePurpose& purpose, RgbaImage image) {
  switch (purpose.kind) {
    case CaptureKind::SaveFile:
      capture_write_file(app, std::move(image), purpose.path);
      return;
    case CaptureKind::CopyToClipboard:
      capture_copy_to_clipboard(app, std::move(image));
      return;
    case CaptureKind::AlertSnapshot:
      capture_alert_snapshot(app, std::move(image), purpose.alert_text);
      return;
    case CaptureKind::LoopFrame: {
      auto& rec = app.captures.loop_recorder;
      // The recording may have ended while its image was on the way; the image is then dropped.
      if (!rec) return;
      rec->frames.push_back(std::move(image));
      rec->capture_in_flight = false;
      if (rec->remaining > 0) --rec->remaining;
      // Finishing resets the recorder that rec refers to, so nothing may use rec after this call.
      if (rec->remaining == 0) return capture_finish_loop(app);
      // The cursor stops at the last key: if the timeline shrank during the recording, the last
      // frame is recorded again until the count is reached.
      if (Pane* p = capture_active_pane(app); p && p->frame_cursor + 1 < p->frame_keys.size()) ++p->frame_cursor;
      // The new frame has to settle afresh before it is captured.
      rec->settle = kLoopSettleFrames;
      return;
    }
  }
}

}  // namespace

// Wayland wins when both displays are set, as they commonly are in a Wayland session that also
// runs X11 programs.
std::optional<ClipboardCommand> clipboard_image_command(bool wayland, bool x11) {
  if (wayland) return ClipboardCommand{"wl-copy", {"--type", "image/png"}};
  if (x11) return ClipboardCommand{"xclip", {"-selection", "clipboard", "-t", "image/png", "-i"}};
  return std::nullopt;
}

void request_screenshot(App& app, CapturePurpose purpose) {
  // Each kind has its own slot, and a newer request replaces the one waiting there. Loop frames
  // are turned away because capture_step creates those itself.
  if (purpose.kind == CaptureKind::AlertSnapshot)
    app.captures.pending_alert_snapshot = std::move(purpose.alert_text);
  else if (purpose.kind == CaptureKind::LoopFrame)
    return;
  else if (app.settings.share_card) {
    // With the share card on, the request is parked here and not in user_capture, the slot
    // capture_step starts from.
    app.captures.pending_caption_capture = std::move(purpose);
    app.captures.caption_countdown = kCaptionFrames;
  } else {
    app.captures.user_capture = std::move(purpose);
  }
}

void apply_capture_rows_action(App& app, CaptureRowsAction action) {
  switch (action) {
    case CaptureRowsAction::None:
      return;
    case CaptureRowsAction::SaveScreenshot:
      return start_screenshot_to_file(app);
    case CaptureRowsAction::CopyView:
      return request_screenshot(app, {CaptureKind::CopyToClipboard, {}, {}});
    case CaptureRowsAction::ExportGif:
      return start_loop_export(app, LoopFormat::Gif);
    case CaptureRowsAction::ExportMp4:
      return start_loop_export(app, LoopFormat::Mp4);
  }
}

void start_screenshot_to_file(App& app) {
  capture_save_dialog(app, "gustline.png", "png", std::nullopt);
}

void start_loop_export(App& app, LoopFormat format) {
  if (!loop_export_available(app)) return;
  if (format == LoopFormat::Mp4)
    capture_save_dialog(app, "gustline-loop.mp4", "mp4", format);
  else
    capture_save_dialog(app, "gustline-loop.gif", "gif", format);
}

void begin_loop_export(App& app, LoopFormat format, std::filesystem::path path) {
  Pane* p = capture_active_pane(app);
  const std::size_t n = p ? p->frame_keys.size() : 0;
  // A missing pane also gives n = 0, so this check covers the null p as well.
  if (n == 0) {
    base::log_warn(kCaptureLog, "loop export: no timeline frames");
    push_status_toast(app, "Nothing to export — no frames in the timeline yet", ToastKind::Warning);
    return;
  }
  const std::size_t count = std::min(n, kLoopExportMaxFrames);
  LoopReturn back;
  back.pane = static_cast<std::size_t>(p - app.panes.data());
  back.site = p->site;
  back.live = p->live;
  back.playing = p->playing;
  back.looping = p->looping;
  back.loop_range_on = p->loop_range_on;
  back.loop_start = p->loop_start;
  back.loop_end = p->loop_end;
  back.cursor = p->frame_cursor;
  // The key is kept beside the cursor, since the index may name another frame by the time the pane
  // is restored.
  if (p->frame_cursor < n) back.key = p->frame_keys[p->frame_cursor];
  // From here the recording steps the cursor itself, so following live, playback and the loop
  // range are switched off, after their values were saved above.
  p->live = false;
  p->playing = false;
  p->loop_range_on = false;
  // The newest frames are exported, oldest first: with 10 keys and a count of 4 the cursor starts
  // at 6 and ends at 9.
  p->frame_cursor = n - count;
  LoopRecorder rec;
  rec.back = std::move(back);
  rec.path = std::move(path);
  rec.frames.reserve(count);
  rec.remaining = count;
  rec.format = format;
  app.captures.loop_recorder = std::move(rec);
}

bool loop_export_available(const App& app) {
  return loop_export_available(app.captures);
}

std::optional<MapPaneCapture> map_pane_capture(const App& app, float width, float height) {
  const auto& pending = app.captures.pending_capture;
  // Only a loop frame is cut to the active pane; for other captures there is no rectangle.
  if (!pending || pending->kind != CaptureKind::LoopFrame || app.panes.empty()) return std::nullopt;
  const auto rects = pane_rectangles({0, 0, width, height}, app.panes.size());
  const PaneRect& r = rects.at(std::min(app.active_pane, rects.size() - 1));
  return MapPaneCapture{r.min_x, r.min_y, r.max_x, r.max_y};
}

RgbaImage cut_to_points(const RgbaImage& image, const MapPaneCapture& r, float scale_x, float scale_y) {
  // Edges are rounded, not widths, so panes that share an edge in points share it in pixels too.
  // 100.4 points at scale 1.5 is 150.6, so pixel 151. Negative and non-finite values become 0, and
  // large ones stop at the image's size.
  const auto edge = [](float points, float scale, std::uint32_t limit) {
    const double px = std::round(static_cast<double>(points) * static_cast<double>(scale));
    if (!std::isfinite(px) || px <= 0) return std::uint32_t{0};
    return static_cast<std::uint32_t>(std::min<double>(px, limit));
  };
  const std::uint32_t x0 = edge(r.x0, scale_x, image.width), x1 = edge(r.x1, scale_x, image.width);
  const std::uint32_t y0 = edge(r.y0, scale_y, image.height), y1 = edge(r.y1, scale_y, image.height);
  // An empty cut, or a buffer too short for its stated size, gives the image back whole.
  if (x1 <= x0 || y1 <= y0 || image.pixels.size() < std::size_t{image.width} * image.height * 4) return image;
  RgbaImage out;
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.pixels.resize(std::size_t{out.width} * out.height * 4);
  // Rows are copied one by one, because the source rows are longer than the cut. In an image 100
  // pixels wide, a cut at x0 = 10, y0 = 5 starts at byte (5 * 100 + 10) * 4 = 2040.
  for (std::uint32_t y = 0; y < out.height; ++y)
    std::copy_n(image.pixels.data() + ((std::size_t{y0} + y) * image.width + x0) * 4,
                std::size_t{out.width} * 4, out.pixels.data() + std::size_t{y} * out.width * 4);
  return out;
}

CaptureStep capture_step(App& app, std::optional<RgbaImage> screenshot) {
  CaptureStep out;
  auto& c = app.captures;
  while (auto answer = c.dialog_answers->try_recv()) {
    c.save_dialog_open = false;
    // No path means the dialog was cancelled or failed; the flag above is cleared all the same.
    if (!answer->path) continue;
    if (answer->loop)
      begin_loop_export(app, *answer->loop, std::move(*answer->path));
    else
      request_screenshot(app, {CaptureKind::SaveFile, std::move(*answer->path), {}});
  }
  while (c.loop_done->try_recv()) c.loop_encoding = false;
  // An alert of this frame that asked for a picture of the view (the setting
  // for serious warnings, or its rule's own flag): the newest one is taken;
  // without a push topic there is nowhere to send it, and nothing is read back.
  if (auto& caption = app.feeds.rules.pending_snapshot_caption; caption) {
    if (!dezova::trim_whitespace(app.settings.ntfy_topic).empty())
      request_screenshot(app, {CaptureKind::AlertSnapshot, {}, std::move(*caption)});
    // Cleared whether or not it was used: a moved-from caption is still engaged and would ask for
    // another picture in the next step.
    caption.reset();
  }
  // Delivery: the image the shell read back for the capture in flight.
  if (c.pending_capture && screenshot) {
    const CapturePurpose purpose = std::move(*c.pending_capture);
    // The slot is emptied before delivery, so the next capture can start in this same step.
    c.pending_capture.reset();
    capture_deliver(app, purpose, std::move(*screenshot));
  }
  // The loop driver: settle frames once the frame is on screen, then its capture.
  bool loop_wants = false;
  if (auto& rec = c.loop_recorder; rec && !rec->capture_in_flight) {
    const Pane* p = capture_active_pane(app);
    // The wait counter goes up only while the frame is not shown. At the limit the frame counts as
    // shown, so one slow volume cannot hold up the export for good.
    const bool shown = !p || capture_frame_shown(*p) || ++rec->waited >= kLoopFrameWaitLimit;
    if (rec->settle > 0 && shown) --rec->settle;
    if (rec->settle == 0) rec->waited = 0;
    // With settle at 2, the first step that shows the frame leaves 1, and the second leaves 0 and
    // wants the capture. If another capture goes first, settle stays at 0 and the loop asks again
    // in the next step.
    loop_wants = rec->settle == 0;
  }
  // The next capture, one at a time: the user's, the alert's, the loop's.
  if (!c.pending_capture) {
    if (c.user_capture) {
      c.pending_capture = std::move(*c.user_capture);
      c.user_capture.reset();
    } else if (c.pending_alert_snapshot) {
      c.pending_capture = CapturePurpose{CaptureKind::AlertSnapshot, {}, std::move(*c.pending_alert_snapshot)};
      c.pending_alert_snapshot.reset();
    } else if (loop_wants) {
      c.pending_capture = CapturePurpose{CaptureKind::LoopFrame, {}, {}};
      // This halts the loop driver until capture_deliver has stored the image and moved the
      // cursor.
      c.loop_recorder->capture_in_flight = true;
    }
    // The image is asked for once, in the step that fills the slot, not in those that wait for it.
    out.want_screenshot = c.pending_capture.has_value();
  }
  // Waiting user and alert captures need no term of their own: they are left waiting only while
  // pending_capture is filled.
  out.busy = c.loop_recorder.has_value() || c.pending_capture.has_value() || c.pending_caption_capture.has_value();
  return out;
}

}  // namespace gustline
