/*
 * Plays one camera stream on a worker thread that makes attempt after attempt until it is told to
 * stop or finds no decoder program. An attempt either reads fixed-size raw frames from a child
 * process, or decodes JPEG images that a second thread downloads and passes over through a short
 * queue. Both routes publish into the same shared state, which the window polls: the status under
 * one mutex, the frame under another, with an atomic counter telling whether the frame is new.
 * Stopping is cooperative: a flag is set first, and every wait is short or rechecks it, so the
 * join that follows can finish.
 */
#include "app/cam/camera_player.hpp"

#include <exception>
#include <thread>

#include <fmt/core.h>

#include "app/platform/process.hpp"
#include "base/exception_words.hpp"
#include "base/ascii.hpp"
#include "base/channel.hpp"
#include "base/http.hpp"
#include "base/http_stream.hpp"
#include "base/log.hpp"
#include "base/result.hpp"

namespace gustline {
namespace {

constexpr std::string_view kCameraPlayerLog = "gustline::cam";
// Bounds how far the picture can fall behind: at most two undecoded images wait, and further
// arrivals are dropped until one is taken.
constexpr std::size_t kQueueRoom = 2;
constexpr auto kReceiveWait = std::chrono::milliseconds(500);
constexpr auto kDecoderPoll = std::chrono::milliseconds(250);
// 640 * 360 * 4 = 921600 bytes. The pipe carries no frame headers, so this count is the only thing
// that separates one frame from the next.
constexpr std::size_t kDecoderFrameBytes = std::size_t{kCameraFrameWidth} * kCameraFrameHeight * 4;

// How an attempt ended: fine (the stream ended or a stop was asked), with an
// error, or because the decoder program is not there.
struct AttemptEnd {
  enum Kind { ok, error, decoder_missing } kind = ok;
  std::string text;
};

// State and text are replaced together under the lock, so a reader never pairs a new state with an
// old error. Leaving out the text clears the previous one.
void set_status(CameraShared& s, CameraState state, std::string text = {}) {
  std::lock_guard lock(s.status_mutex);
  s.status = CameraStatus{state, std::move(text)};
}

bool stopping(const CameraShared& s) {
  return s.stop_requested.load();
}

AttemptEnd decoder_attempt(const std::string& link, CameraShared& shared, const CameraOptions& options) {
  // The test seam: the rewrite table every client of the program follows.
  const std::string target = base::HttpClient().rewrite(link);
  auto child = ChildOutput::start(options.decoder, camera_decoder_arguments(target));
  if (!child) {
    if (child.error().not_found) return {AttemptEnd::decoder_missing, child.error().text};
    return {AttemptEnd::error, child.error().text};
  }
  std::vector<char> frame(kDecoderFrameBytes, 0);
  bool live = false;
  while (!stopping(shared)) {
    // A pipe read may return any part of a frame, so reads add up until the buffer is full. `got`
    // starts at 0 each time: a read that brings nothing adds nothing, and the loop comes back to
    // the stop check.
    std::size_t filled = 0;
    while (filled < frame.size()) {
      if (stopping(shared)) return {};  // the child ends with `child`
      std::size_t got = 0;
      auto r = child->read_some(frame.data() + filled, frame.size() - filled, got, kDecoderPoll);
      if (!r) return {AttemptEnd::error, r.error()};
      if (*r == ChildOutput::Read::end) return {};  // a partly filled frame is dropped
      filled += got;
    }
    // Live is announced only once a whole frame has arrived, not when the child starts, so a
    // decoder that fails at once never shows as Live.
    if (!live) set_status(shared, CameraState::Live), live = true;
    // The frame is copied out because the buffer is filled again for the next one.
    publish_camera_frame(shared, RgbaImage{std::vector<std::uint8_t>(frame.begin(), frame.end()),
                                           kCameraFrameWidth, kCameraFrameHeight});
  }
  return {};
}

// The download side of an MJPEG attempt: whole images into the queue,
// dropped when both places are taken.
base::Status download_images(const std::string& link,
                             const std::shared_ptr<base::Channel<std::string>>& queue, CameraShared& shared,
                             const CameraOptions& options) {
  const base::HttpClient client;
  base::HttpRequest req;
  req.url = link;
  if (!options.user_agent.empty()) req.headers = {{"User-Agent", options.user_agent}};
  req.timeout = std::chrono::milliseconds(0);  // a stream has no end to wait for
  JpegSplitter splitter;
  base::HttpStreamHooks hooks;
  hooks.stall_timeout = std::chrono::seconds(30);
  hooks.should_stop = [&] { return stopping(shared); };
  hooks.on_body = [&](long status, std::string_view piece) {
    // Keeps the body of an error page away from the splitter.
    if (status >= 400 && status <= 599) return false;  // the status error below
    if (stopping(shared)) return false;
    for (auto& image : splitter.push(piece)) {
      if (queue->closed()) return false;  // the worker has gone
      // This thread is the queue's only sender, so between the size check and the send the queue
      // can only shrink and the bound holds.
      if (queue->size() < kQueueRoom) queue->send(std::move(image));
      if (stopping(shared)) return false;
    }
    return true;
  };
  auto r = base::send_streamed(client, req, hooks);
  if (!r) return base::fail(r.error());
  if (auto status_error = base::http_status_error(*r, link)) return base::fail(*status_error);
  return {};
}

AttemptEnd mjpeg_attempt(const std::string& link, CameraShared& shared, const CameraOptions& options) {
  auto queue = std::make_shared<base::Channel<std::string>>();
  // Written by the download thread and read here only after the join, which is why it needs no
  // lock.
  base::Status downloaded;
  std::thread download([&] {
    // An exception that left the thread function would end the process; here it becomes the error
    // of this attempt.
    try {
      downloaded = download_images(link, queue, shared, options);
    } catch (const std::exception& e) {
      downloaded = base::fail(fmt::format("download: {}", base::exception_words(e)));
    }
    queue->close();
  });
  bool live = false;
  while (!stopping(shared)) {
    auto image = queue->recv_for(kReceiveWait);
    if (!image) {
      // An empty receive can be a mere timeout. The attempt is over only when the queue is closed
      // and drained, so images queued before the download ended are still shown.
      if (queue->closed() && queue->size() == 0) break;
      continue;
    }
    auto decoded = decode_image(*image, kMaxCameraPixels);
    // One damaged or oversized image is skipped; the stream goes on with the next.
    if (!decoded) {
      base::log_debug(kCameraPlayerLog, "mjpeg frame from {}: {}", link, decoded.error());
      continue;
    }
    if (!live) set_status(shared, CameraState::Live), live = true;
    publish_camera_frame(shared, std::move(*decoded));
  }
  queue->close();  // the download ends at its next piece, or within a second when none comes
  // The thread's lambda holds references to locals of this function, so it must have ended before
  // any return.
  download.join();
  if (!downloaded) return {AttemptEnd::error, downloaded.error()};
  return {};
}

// Takes its arguments by value: the thread owns its copies and its share of the state, whatever
// happens to the caller's.
void run_camera_worker(std::string link, bool through_decoder, std::shared_ptr<CameraShared> shared,
                       CameraOptions options) {
  int backoff = 2;
  while (!stopping(*shared)) {
    set_status(*shared, CameraState::Connecting);
    const AttemptEnd end =
        through_decoder ? decoder_attempt(link, *shared, options) : mjpeg_attempt(link, *shared, options);
    // A missing program is final: the worker ends without a retry, and the state stays
    // DecoderMissing.
    if (end.kind == AttemptEnd::decoder_missing) {
      set_status(*shared, CameraState::DecoderMissing);
      return;
    }
    if (end.kind == AttemptEnd::error) {
      base::log_warn(kCameraPlayerLog, "camera {}: {}", link, end.text);
      set_status(*shared, CameraState::Offline, end.text);
    } else if (stopping(*shared)) {
      break;
    } else {
      set_status(*shared, CameraState::Offline, "stream ended");
    }
    // The pause is cut into quarter seconds so that a stop is noticed early: a backoff of 2 gives
    // 8 sleeps of 250 ms. A stop that arrives during a failed attempt is caught at step 0.
    for (int step = 0; step < 4 * backoff; ++step) {
      if (stopping(*shared)) {
        set_status(*shared, CameraState::Stopped);
        return;
      }
      std::this_thread::sleep_for(options.backoff_second / 4);
    }
    // 32 doubles to 64 and is capped at 60.
    backoff = std::min(backoff * 2, 60);
  }
  set_status(*shared, CameraState::Stopped);
}

}  // namespace

bool camera_link_through_decoder(std::string_view link) {
  const std::string_view path = link.substr(0, link.find_first_of("?#"));
  // Without this check, the subtraction below would wrap around for a shorter path and substr
  // would throw.
  if (path.size() < 5) return false;
  std::string tail(path.substr(path.size() - 5));
  for (char& c : tail) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return tail == ".m3u8";
}

bool camera_link_is_direct_stream(std::string_view link) {
  std::string whole(link);
  for (char& c : whole) c = base::ascii_lower(c);
  for (const std::string_view site : {"youtube.com", "youtu.be", "twitch.tv"})
    if (whole.find(site) != std::string::npos) return false;
  const std::string_view path = std::string_view(whole).substr(0, whole.find_first_of("?#"));
  return path.ends_with(".m3u8") || path.find("mjpg") != std::string_view::npos ||
         path.find("mjpeg") != std::string_view::npos || path.ends_with(".cgi");
}

// The picture is scaled to fit and then padded around its centre, so the output always has the
// frame size decoder_attempt counts on. A 640 x 480 camera becomes 480 x 360 with 80 columns of
// padding on each side.
std::vector<std::string> camera_decoder_arguments(const std::string& link) {
  const std::string fit =
      fmt::format("scale={0}:{1}:force_original_aspect_ratio=decrease,pad={0}:{1}:(ow-iw)/2:(oh-ih)/2",
                  kCameraFrameWidth, kCameraFrameHeight);
  return {"-loglevel",
          "error",
          "-nostdin",
          "-fflags",
          "nobuffer",
          "-protocol_whitelist",
          "http,https,tcp,tls,crypto",
          "-i",
          link,
          "-an",
          "-vf",
          fit,
          "-f",
          "rawvideo",
          "-pix_fmt",
          "rgba",
          "-"};
}

// The flag must be set before the join, or the worker would never leave its loop. Calling it again
// is harmless, as is calling it on a moved-from player or one without a worker.
void CameraPlayer::stop() {
  if (shared_) shared_->stop_requested.store(true);
  if (worker_.joinable()) worker_.join();
}

CameraPlayer::~CameraPlayer() {
  stop();
}

CameraPlayer& CameraPlayer::operator=(CameraPlayer&& other) noexcept {
  if (this != &other) {
    // Assigning over a thread that is still joinable would terminate the process, so the old
    // worker is ended first.
    stop();
    link_ = std::move(other.link_);
    through_decoder_ = other.through_decoder_;
    shared_ = std::move(other.shared_);
    worker_ = std::move(other.worker_);
  }
  return *this;
}

CameraPlayer start_camera_player(std::string link, CameraOptions options) {
  const bool through_decoder = camera_link_through_decoder(link);
  auto shared = std::make_shared<CameraShared>();
  // The link comes from a camera list, a marker or another instance: only a
  // web address is handed to the decoder or fetched.
  if (!base::is_http_url(link)) {
    // No thread exists yet, so the status is written without its lock.
    shared->status = CameraStatus{CameraState::Offline, "camera links must be http or https addresses"};
    return CameraPlayer(std::move(link), through_decoder, std::move(shared));
  }
  std::thread worker(run_camera_worker, link, through_decoder, shared, std::move(options));
  return CameraPlayer(std::move(link), through_decoder, std::move(shared), std::move(worker));
}

CameraStatus camera_status_snapshot(const CameraShared& shared) {
  std::lock_guard lock(shared.status_mutex);
  return shared.status;
}

CameraStatus camera_status_snapshot(const CameraPlayer& player) {
  return camera_status_snapshot(player.shared());
}

// Reads the counter before the frame. A frame published in between is returned early and then once
// more on the next call, but none is missed for good. With `seen` at 0 there is nothing until the
// first publication.
std::optional<RgbaImage> take_new_camera_frame(const CameraPlayer& player, std::uint64_t& seen) {
  const std::uint64_t now = player.shared().frame_counter.load();
  if (now == seen) return std::nullopt;
  seen = now;
  std::lock_guard lock(player.shared().frame_mutex);
  return player.shared().latest_frame;
}

void publish_camera_frame(CameraShared& shared, RgbaImage frame) {
  {
    std::lock_guard lock(shared.frame_mutex);
    shared.latest_frame = std::move(frame);
  }
  // Counting comes after the store: a reader that sees the new count finds this frame or a later
  // one.
  shared.frame_counter.fetch_add(1);
}

// Bytes stay buffered between calls, so an image or even a marker split across pieces is still
// found. With "xx", FF D8, "ab", FF D9, FF D8 buffered, start is 2 and end is 6: six bytes are cut
// out, and the last FF D8 waits for more.
std::vector<std::string> JpegSplitter::push(std::string_view piece) {
  buffer_.append(piece);
  std::vector<std::string> images;
  for (;;) {
    const std::size_t start = buffer_.find("\xFF\xD8");
    const std::size_t end =
        start == std::string::npos ? std::string::npos : buffer_.find("\xFF\xD9", start + 2);
    if (end == std::string::npos) {
      if (buffer_.size() > kLimit) buffer_.clear();
      return images;
    }
    images.push_back(buffer_.substr(start, end + 2 - start));
    buffer_.erase(0, end + 2);
  }
}

}  // namespace gustline
