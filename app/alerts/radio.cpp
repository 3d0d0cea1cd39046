/*
 * Plays an MPEG audio stream from an http or https address and reconnects until told to stop. Each
 * connection has a reader thread that downloads with libcurl into a bounded ChunkQueue, while the
 * player thread takes the chunks out, decodes them with mpg123 and hands the samples to the audio
 * output. The player thread lives across connections, and its Shared block carries the status out
 * and the stop request in. Stopping sets the flag first, then wakes whatever either thread may be
 * waiting on, and last joins the player.
 */
#include "app/alerts/radio.hpp"

#include <curl/curl.h>
#include <mpg123.h>

#include <condition_variable>
#include <deque>
#include <optional>

#include "app/alerts/audio_output.hpp"
#include "app/alerts/sounds.hpp"
#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::string_view kRadioLog = "gustline::nwr";
constexpr std::size_t kChunkCapacity = 64;
// Decoded blocks allowed to wait at the output before decoding pauses.
constexpr std::size_t kQueuedBlockLimit = 40;
// Bytes fed to the decoder without a recognised format before the stream is given up.
constexpr std::size_t kProbeLimit = 64 * 1024;
constexpr auto kPoll = std::chrono::milliseconds(20);

// Chunks from the reader to the player; the reader waits while 64 are queued.
class ChunkQueue {
 public:
  // Blocks the reader while the queue is full, and returns false once the queue is closed,
  // dropping the chunk.
  bool push(std::string chunk) {
    std::unique_lock lock(m_);
    space_.wait(lock, [&] { return closed_ || q_.size() < kChunkCapacity; });
    if (closed_) return false;
    q_.push_back(std::move(chunk));
    data_.notify_one();
    return true;
  }
  enum class Pop { Chunk, Empty, Ended };
  // Chunks queued before close() are still handed out, and Ended comes only when none is left, so
  // the tail of a finished stream is played. Empty chunks are skipped.
  Pop pop_for(std::string& out, std::chrono::milliseconds wait) {
    std::unique_lock lock(m_);
    data_.wait_for(lock, wait, [&] { return closed_ || !q_.empty(); });
    while (!q_.empty()) {
      out = std::move(q_.front());
      q_.pop_front();
      space_.notify_one();
      if (!out.empty()) return Pop::Chunk;
    }
    return closed_ ? Pop::Ended : Pop::Empty;
  }
  void close() {
    std::lock_guard lock(m_);
    closed_ = true;
    data_.notify_all();
    space_.notify_all();
  }
  bool closed() const {
    std::lock_guard lock(m_);
    return closed_;
  }

 private:
  mutable std::mutex m_;
  std::condition_variable data_, space_;
  std::deque<std::string> q_;
  bool closed_ = false;
};

// One connection's reader and the means to wake it from its poll.
struct RadioConnection {
  ChunkQueue chunks;
  std::mutex multi_mutex;
  CURLM* multi = nullptr;
  // Closing the queue releases a blocked push and ends the reader's loop; the wakeup cuts its poll
  // short. The mutex keeps `multi` from being cleaned up during the call. If the reader has not
  // set `multi` yet, the closed queue alone stops it.
  void wake() {
    chunks.close();
    std::lock_guard lock(multi_mutex);
    if (multi) curl_multi_wakeup(multi);
  }
};

struct Transfer {
  RadioConnection* conn;
  // Tells a failed connect from a stream that broke off later, for the log.
  bool any_bytes = false;
};

// Runs inside curl_multi_perform, so a full queue holds up the whole transfer and the download
// slows to playback speed.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->any_bytes = true;
  // Returning short aborts the transfer: the player has gone or Stop was pressed.
  if (!t->conn->chunks.push(std::string(data, size * n))) return 0;
  return size * n;
}

void read_stream(const std::string& url, RadioConnection& conn, const RadioOptions& options) {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    base::log_warn(kRadioLog, "NWR client: cannot create an HTTP client");
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    // Without this the player would wait for chunks forever.
    conn.chunks.close();
    return;
  }
  {
    std::lock_guard lock(conn.multi_mutex);
    conn.multi = multi;
  }
  // The test seam: the same process-wide rewrite table the shared client follows.
  const std::string target = base::HttpClient().rewrite(url);
  Transfer transfer{&conn};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Turns HTTP statuses of 400 and above into errors, so an error page is not fed to the decoder.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  if (!options.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  // Less than one byte per second for this long counts as a stall. libcurl takes whole seconds, so
  // 1500 ms is rounded up to 2, and the minimum of 1 matters because 0 would switch the check off.
  // No total time limit is set, as a live stream has no expected end.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>((options.stall_timeout.count() + 999) / 1000)));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_multi_add_handle(multi, easy);

  std::optional<CURLcode> done;
  while (!done && !conn.chunks.closed()) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
      if (msg->msg == CURLMSG_DONE) done = msg->data.result;
    if (!done) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  // A closed queue means the player left or Stop was pressed, so the resulting transfer error is
  // not logged.
  if (done && *done != CURLE_OK && !conn.chunks.closed()) {
    const std::string text = error[0] ? std::string(error) : std::string(curl_easy_strerror(*done));
    if (*done == CURLE_HTTP_RETURNED_ERROR) {
      base::HttpResponse r;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
      base::log_warn(kRadioLog, "NWR connect {}: {}", url, base::http_status_error(r, url).value_or(text));
    } else if (!transfer.any_bytes) {
      base::log_warn(kRadioLog, "NWR connect {}: {}", url, text);
    } else {
      base::log_warn(kRadioLog, "NWR read {}: {}", url, text);
    }
  }
  {
    // Cleared under the lock before the cleanup below, so wake() cannot reach a freed handle.
    std::lock_guard lock(conn.multi_mutex);
    conn.multi = nullptr;
  }
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  // Lets the player finish the queued chunks and then see Ended.
  conn.chunks.close();
}

// Frees the decoder on every return path of play_connection.
struct Mpg123 {
  mpg123_handle* h = nullptr;
  ~Mpg123() {
    if (h) mpg123_delete(h);
  }
};

}  // namespace

// State shared by the owner and the player thread. `mutex` guards `status` and `current`; `stop`
// is atomic so that the decode loop can read it without locking.
struct WeatherRadio::Shared {
  mutable std::mutex mutex;
  NwrStatus status = nwr_status::Connecting{};
  std::atomic<bool> stop{false};
  std::condition_variable stop_cv;
  std::shared_ptr<RadioConnection> current;

  void set(NwrStatus s) {
    std::lock_guard lock(mutex);
    status = std::move(s);
  }
  bool stopped() const { return stop.load(); }
  void request_stop() {
    std::shared_ptr<RadioConnection> c;
    {
      std::lock_guard lock(mutex);
      // Set under the mutex so that the player cannot miss it between testing its wait condition
      // and going to sleep. The copied pointer keeps the connection alive for wake() after the
      // lock is released.
      stop = true;
      c = current;
    }
    stop_cv.notify_all();
    if (c) c->wake();
  }
};

namespace {

using Shared = WeatherRadio::Shared;

// One connection's playback. Nothing: it ended without an error (or Stop).
std::optional<std::string> play_connection(RadioConnection& conn, float volume, Shared& shared) {
  auto out = audio::open_output();
  if (!out) return out.error();
  auto queue = audio::StreamQueue::attach(*out);
  if (!queue) return queue.error();
  (*queue)->set_volume(volume);

  static std::once_flag init;
  std::call_once(init, [] { mpg123_init(); });
  int err = MPG123_OK;
  Mpg123 dec{mpg123_new(nullptr, &err)};
  if (!dec.h) return std::string(mpg123_plain_strerror(err));
  // Float output is what makes the cast to float below valid.
  mpg123_param(dec.h, MPG123_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
  if (mpg123_open_feed(dec.h) != MPG123_OK) return std::string(mpg123_strerror(dec.h));

  bool playing = false;
  std::size_t probed = 0;
  long rate = 0;
  int channels = 0, encoding = 0;
  std::string chunk;
  for (;;) {
    if (shared.stopped()) {
      (*queue)->stop();
      return std::nullopt;
    }
    off_t frame = 0;
    unsigned char* pcm = nullptr;
    std::size_t bytes = 0;
    const int r = mpg123_decode_frame(dec.h, &frame, &pcm, &bytes);
    // Reported before the first samples, so rate and channels are known when a block is built. The
    // first report proves the stream is MPEG audio and switches the status to Playing; later ones
    // only update the format.
    if (r == MPG123_NEW_FORMAT) {
      mpg123_getformat(dec.h, &rate, &channels, &encoding);
      if (!playing) {
        playing = true;
        shared.set(nwr_status::Playing{});
      }
      continue;
    }
    if (r == MPG123_OK) {
      if (bytes > 0 && channels > 0 && rate > 0) {
        audio::SampleBlock block;
        block.channels = channels;
        block.rate = static_cast<int>(rate);
        // `bytes` counts bytes over all channels: 9216 bytes are 2304 floats, or 1152 per channel
        // in stereo.
        block.samples.assign(reinterpret_cast<const float*>(pcm),
                             reinterpret_cast<const float*>(pcm) + bytes / sizeof(float));
        (*queue)->append(block);
      }
      // This wait slows the whole chain: undecoded chunks pile up, the reader's push blocks, and
      // the download pauses. It tests the stop flag so that Stop does not have to wait for the
      // output.
      while ((*queue)->queued_blocks() > kQueuedBlockLimit && !shared.stopped())
        std::this_thread::sleep_for(kPoll);
      continue;
    }
    if (r == MPG123_NEED_MORE) {
      // The short wait brings the loop back to its stop check even when no data arrives.
      const auto got = conn.chunks.pop_for(chunk, kPoll);
      if (got == ChunkQueue::Pop::Empty) continue;
      if (got == ChunkQueue::Pop::Ended) {
        if (playing || shared.stopped()) return std::nullopt;
        return std::string("stream not recognised as MPEG audio");
      }
      // Counts only until playback starts. With chunks of 16384 bytes, four reach the limit
      // exactly and the fifth ends the attempt.
      if (!playing && (probed += chunk.size()) > kProbeLimit)
        return std::string("stream not recognised as MPEG audio");
      if (mpg123_feed(dec.h, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()) != MPG123_OK)
        return std::string(mpg123_strerror(dec.h));
      continue;
    }
    if (r == MPG123_DONE) return std::nullopt;
    return std::string(mpg123_strerror(dec.h));
  }
}

void run_weather_radio(std::string url, float volume, std::shared_ptr<Shared> shared, RadioOptions options) {
  volume = clamp_volume(volume);
  int pause = 2;
  while (!shared->stopped()) {
    shared->set(nwr_status::Connecting{});
    auto conn = std::make_shared<RadioConnection>();
    {
      std::lock_guard lock(shared->mutex);
      shared->current = conn;
    }
    // Stop may have come before `current` was set, when request_stop had no connection to wake.
    // Checking again after publishing it closes that gap.
    if (shared->stopped()) conn->wake();
    std::thread reader(read_stream, url, std::ref(*conn), std::cref(options));
    const auto error = play_connection(*conn, volume, *shared);
    // The player may have left on an error while the reader is still downloading or blocked in
    // push. The reader holds references to `conn` and `options`, so it must be woken and joined
    // before this pass ends.
    conn->wake();
    reader.join();
    {
      std::lock_guard lock(shared->mutex);
      shared->current.reset();
    }
    if (shared->stopped()) break;
    if (!error) {
      shared->set(nwr_status::Message{"stream ended"});
    } else {
      base::log_warn(kRadioLog, "NWR stream {}: {}", url, *error);
      shared->set(nwr_status::Message{*error});
    }
    if (options.on_pause) options.on_pause(pause);
    {
      std::unique_lock lock(shared->mutex);
      // Stop ends the pause early. The pauses grow 2, 4, 8, 16, 32 and then stay at 60 units of
      // `pause_second`.
      shared->stop_cv.wait_for(lock, options.pause_second * pause, [&] { return shared->stopped(); });
    }
    pause = std::min(pause * 2, 60);
  }
  shared->set(nwr_status::Stopped{});
  audio::release_thread_state();
}

}  // namespace

// Every failure, including a missing scheme, leaves `s` empty and ends in the same error. The
// string from curl_url_get belongs to the caller and is released with curl_free.
base::Status check_radio_url(std::string_view url) {
  CURLU* u = curl_url();
  std::string text(url);
  const bool parsed = u && curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
  char* scheme = nullptr;
  std::string s;
  if (parsed && curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
    s = scheme;
    curl_free(scheme);
  }
  if (u) curl_url_cleanup(u);
  if (s != "http" && s != "https") return base::fail("a radio stream address must be an http or https URL");
  return {};
}

WeatherRadio::WeatherRadio(RadioOptions options) : options_(std::move(options)) {}

WeatherRadio::~WeatherRadio() {
  stop();
}

// A refused address returns before stop(), so a running stream plays on. The old player must be
// joined before `player_` is assigned, since assigning to a joinable std::thread terminates the
// program. A new Shared starts with the stop flag cleared.
base::Status WeatherRadio::play(std::string url, float volume) {
  if (auto ok = check_radio_url(url); !ok) return ok;
  stop();
  shared_ = std::make_shared<Shared>();
  player_ = std::thread(run_weather_radio, std::move(url), volume, shared_, options_);
  return {};
}

// Does nothing when no player runs, so repeated calls are fine. It must not be called on the
// player thread, for example from `on_pause`, because that thread would join itself.
void WeatherRadio::stop() {
  if (shared_) shared_->request_stop();
  if (player_.joinable()) player_.join();
}

NwrStatus WeatherRadio::status() const {
  if (!shared_) return nwr_status::Stopped{};
  std::lock_guard lock(shared_->mutex);
  return shared_->status;
}

// Stays true during the pauses between connections, when the status is a Message.
bool WeatherRadio::running() const {
  return player_.joinable() && shared_ && !std::holds_alternative<nwr_status::Stopped>(status());
}

}  // namespace gustline
