#pragma once
// Live camera streams in the window, one worker thread per open stream, owned
// by its player. HLS
// playlists are decoded by the ffmpeg program into 640 x 360 RGBA frames;
// every other link is read as a stream of whole JPEG images (MJPEG). The
// worker publishes the newest frame, a frame counter and a status, and
// reconnects with a growing pause whenever the stream ends.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/image/image.hpp"

namespace gustline {

enum class CameraState { Connecting, Live, Offline, DecoderMissing, Stopped };

struct CameraStatus {
  CameraState state = CameraState::Connecting;
  std::string text;  // Offline: the error, or "stream ended"
  friend bool operator==(const CameraStatus&, const CameraStatus&) = default;
};

// Decoder frames: 640 x 360 RGBA, no row padding.
inline constexpr std::uint32_t kCameraFrameWidth = 640;
inline constexpr std::uint32_t kCameraFrameHeight = 360;
// MJPEG images larger than this are refused from their header, before any
// pixel is allocated (a 4K camera fits).
inline constexpr std::uint64_t kMaxCameraPixels = 3840ull * 2160ull;

// What the window and the worker share; the worker is the only writer.
struct CameraShared {
  mutable std::mutex status_mutex;
  CameraStatus status;
  std::atomic<bool> stop_requested{false};
  mutable std::mutex frame_mutex;
  std::optional<RgbaImage> latest_frame;
  std::atomic<std::uint64_t> frame_counter{0};
};

struct CameraOptions {
  std::string decoder = "ffmpeg";  // found in the absolute entries of PATH
  // One second of the reconnect schedule (2, 4, 8, 16, 32, 60, 60 ...); tests shorten it.
  std::chrono::milliseconds backoff_second{1000};
  std::string user_agent;  // the MJPEG request's User-Agent
};

// The link's path (before any "?" or "#"), in ASCII lower case, ends ".m3u8".
bool camera_link_through_decoder(std::string_view link);

// A link the player streams itself (an HLS playlist, an MJPEG or CGI camera
// address, judged on the lower-case path without query); a page of a
// video-sharing site never is, whatever its path holds. Every other link
// belongs to the browser.
bool camera_link_is_direct_stream(std::string_view link);

// The decoder's argument vector for a link: input options, the link as one
// argument, no audio, letterboxed to 640 x 360, raw RGBA on standard output.
// Only the network protocols a stream needs are allowed.
std::vector<std::string> camera_decoder_arguments(const std::string& link);

class CameraPlayer {
 public:
  CameraPlayer(std::string link, bool through_decoder, std::shared_ptr<CameraShared> shared,
               std::thread worker = {})
      : link_(std::move(link)),
        through_decoder_(through_decoder),
        shared_(std::move(shared)),
        worker_(std::move(worker)) {}
  CameraPlayer(CameraPlayer&&) = default;
  CameraPlayer& operator=(CameraPlayer&& other) noexcept;
  // Releasing the player stops the worker and joins it: a decoder read or a
  // stalled download notices within a second, a reconnect pause within a
  // quarter of its second.
  ~CameraPlayer();

  const std::string& link() const { return link_; }
  bool through_decoder() const { return through_decoder_; }
  const CameraShared& shared() const { return *shared_; }
  // A reference of its own on the shared state, which outlives the player.
  std::shared_ptr<const CameraShared> shared_handle() const { return shared_; }

 private:
  std::string link_;
  bool through_decoder_ = false;
  void stop();
  std::shared_ptr<CameraShared> shared_;
  std::thread worker_;
};

// Starts the player's worker. A link that is not an http or https address
// is never fetched: the player is Offline with the reason from the start.
CameraPlayer start_camera_player(std::string link, CameraOptions options = {});

CameraStatus camera_status_snapshot(const CameraPlayer& player);
CameraStatus camera_status_snapshot(const CameraShared& shared);

// The newest frame when the counter has moved past `seen` (which is updated).
std::optional<RgbaImage> take_new_camera_frame(const CameraPlayer& player, std::uint64_t& seen);

// Replaces the frame in the slot, then counts it.
void publish_camera_frame(CameraShared& shared, RgbaImage frame);

// --- The MJPEG stream's parts, exposed for their tests ---

// Cuts whole JPEG images (0xFF 0xD8 through the next 0xFF 0xD9 that does not
// overlap it) out of a byte stream, throwing away what lies between them.
class JpegSplitter {
 public:
  static constexpr std::size_t kLimit = 8u << 20;
  // Appends a piece; the complete images it finished, in order. When no image
  // can be cut and more than 8 MiB wait, they are dropped.
  std::vector<std::string> push(std::string_view piece);
  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

}  // namespace gustline
