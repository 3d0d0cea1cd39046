#include "app/platform/gps.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "base/log.hpp"
#include "base/number_text.hpp"
#include "base/utf8.hpp"
#include "dezova/text/json_text.hpp"

namespace gustline {
namespace {

constexpr std::string_view kWatch = "?WATCH={\"enable\":true,\"json\":true}\n";

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Line reading through an 8 KiB buffer. A line is handed over whole, however
// long; nothing but gpsd's own reports come through here.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line without its line end; nothing at end of stream or a failure.
  std::optional<std::string> next() {
    std::string line;
    for (;;) {
      for (; pos_ < len_; ++pos_) {
        if (buf_[pos_] == '\n') {
          ++pos_;
          if (!line.empty() && line.back() == '\r') line.pop_back();
          return line;
        }
        line.push_back(buf_[pos_]);
      }
      const ssize_t n = ::recv(fd_, buf_, sizeof buf_, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return line.empty() ? std::nullopt : std::optional(std::move(line));
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  char buf_[8192];
  std::size_t pos_ = 0, len_ = 0;
};

// The reader's session on one connection: true when it ended because the
// window let go, false when gpsd hung up or spoke what is not its protocol.
bool read_gpsd_session(int fd, const std::shared_ptr<base::Channel<GpsPosition>>& sender,
                       std::atomic<GpsLink>* link) {
  if (!write_all(fd, kWatch)) return false;
  LineReader reader(fd);
  while (auto line = reader.next()) {
    if (!base::is_valid_utf8(*line)) return false;
    if (const auto p = position_from_gpsd_line(*line)) {
      if (link) link->store(GpsLink::Fixed);
      if (!sender->send(*p)) return true;  // the window let go
    } else if (link && gpsd_line_reports_no_fix(*line)) {
      link->store(GpsLink::NoFix);
    }
  }
  return sender->closed();
}

int connect_gpsd(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Reads block until gpsd speaks or hangs up.
  timeval none{};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The reader's socket, closed by the reader when a session ends. The
// receiver may only wake a socket that is still open: a closed number can
// already name another file, so both sides take the lock. Stopping also ends
// the wait between dials.
struct GpsdSocket {
  std::mutex mutex;
  std::condition_variable stopped_cv;
  int fd = -1;
  bool stopping = false;
  std::atomic<GpsLink> link{GpsLink::NoFix};

  void close() {
    std::lock_guard lock(mutex);
    if (fd >= 0) ::close(std::exchange(fd, -1));
  }
  // Ends a blocked read at once: it returns as if gpsd had hung up.
  void wake() {
    std::lock_guard lock(mutex);
    stopping = true;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    stopped_cv.notify_all();
  }
  // False when the receiver stopped during the wait.
  bool wait(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex);
    return !stopped_cv.wait_for(lock, delay, [&] { return stopping; });
  }
  // Takes a new connection over; false (and closed) once stopping.
  bool adopt(int new_fd) {
    std::lock_guard lock(mutex);
    if (stopping) {
      ::close(new_fd);
      return false;
    }
    fd = new_fd;
    return true;
  }
};

GpsReceiver::GpsReceiver(std::shared_ptr<base::Channel<GpsPosition>> ch, std::shared_ptr<GpsdSocket> socket,
                         std::thread reader)
    : channel_(std::move(ch)), socket_(std::move(socket)), reader_(std::move(reader)) {}

GpsReceiver::~GpsReceiver() {
  stop();
}

GpsReceiver& GpsReceiver::operator=(GpsReceiver&& other) noexcept {
  if (this != &other) {
    stop();
    channel_ = std::move(other.channel_);
    socket_ = std::move(other.socket_);
    reader_ = std::move(other.reader_);
  }
  return *this;
}

void GpsReceiver::stop() {
  if (channel_) channel_->close();
  if (socket_) socket_->wake();
  if (reader_.joinable()) reader_.join();
}

std::optional<GpsPosition> GpsReceiver::latest() {
  std::optional<GpsPosition> last;
  while (auto p = channel_->try_recv()) last = *p;
  return last;
}

bool GpsReceiver::disconnected() const {
  return channel_->closed() && channel_->size() == 0;
}

GpsLink GpsReceiver::link() const {
  return socket_ ? socket_->link.load() : GpsLink::Fixed;
}

std::chrono::milliseconds gpsd_reconnect_delay(std::uint32_t attempt, std::chrono::milliseconds first,
                                               std::chrono::milliseconds cap) {
  auto delay = std::min(first, cap);
  for (std::uint32_t i = 0; i < attempt && delay < cap; ++i) delay = std::min(delay * 2, cap);
  return delay;
}

bool gps_position_stale(GpsLink link, std::optional<std::int64_t> fix_unix, std::int64_t now_unix) {
  if (link != GpsLink::Fixed || !fix_unix) return true;
  // A clock stepped back counts as fresh rather than old.
  return now_unix > *fix_unix && now_unix - *fix_unix > kGpsFixStaleSeconds;
}

namespace {

// A gpsd report of class "TPV" with a whole-number mode; any other line,
// or a mode of another kind, is none.
struct GpsdTpv {
  base::json::Value doc;
  bool fixed = false;  // mode 2 (2D) or more; a negative mode is simply below 2
};

std::optional<GpsdTpv> gpsd_tpv_of(std::string_view line) {
  auto v = dezova::parse_json_value(line);
  if (!v || v->string_at("class") != "TPV") return std::nullopt;
  const base::json::Value* mode = v->find("mode");
  const base::json::Number* n = mode ? mode->as_number() : nullptr;
  if (!n || n->kind == base::json::Number::Kind::F64) return std::nullopt;
  const bool fixed = n->kind == base::json::Number::Kind::U64 && n->u >= 2;
  return GpsdTpv{std::move(*v), fixed};
}

}  // namespace

bool gpsd_line_reports_no_fix(std::string_view line) {
  const auto tpv = gpsd_tpv_of(line);
  return tpv && !tpv->fixed;
}

std::optional<GpsPosition> position_from_gpsd_line(std::string_view line) {
  const auto tpv = gpsd_tpv_of(line);
  if (!tpv || !tpv->fixed) return std::nullopt;
  const auto lat = tpv->doc.number_at("lat"), lon = tpv->doc.number_at("lon");
  if (!lat || !lon) return std::nullopt;
  return GpsPosition{*lon, *lat};
}

void run_gpsd_reader(int fd, std::shared_ptr<base::Channel<GpsPosition>> sender) {
  read_gpsd_session(fd, sender, nullptr);
  sender->close();
  ::close(fd);
}

std::optional<GpsReceiver> spawn_gpsd_thread(std::uint16_t port, std::chrono::milliseconds first_retry) {
  const int fd = connect_gpsd(port);
  if (fd < 0) return std::nullopt;
  auto channel = std::make_shared<base::Channel<GpsPosition>>();
  auto socket = std::make_shared<GpsdSocket>();
  socket->fd = fd;
  std::thread reader;
  try {
    reader = std::thread([socket, channel, port, first_retry] {
      std::uint32_t attempt = 0;
      for (;;) {
        if (read_gpsd_session(socket->fd, channel, &socket->link)) break;
        socket->close();
        if (channel->closed()) break;
        if (socket->link.exchange(GpsLink::Reconnecting) != GpsLink::Reconnecting)
          base::log_warn("gustline::app", "GPS: gpsd on port {} went away; dialling again", port);
        int again = -1;
        while (again < 0) {
          if (!socket->wait(gpsd_reconnect_delay(attempt++, first_retry))) break;
          again = connect_gpsd(port);
        }
        if (again < 0 || !socket->adopt(again)) break;
        attempt = 0;
        // Connected again; a fix is reported as soon as gpsd has one.
        socket->link.store(GpsLink::NoFix);
        base::log_info("gustline::app", "GPS: gpsd on port {} answers again", port);
      }
      socket->close();
      channel->close();
    });
  } catch (const std::system_error& e) {
    base::log_warn("gustline::app", "GPS reader could not start: {}", e.what());
    socket->close();
    return std::nullopt;
  }
  return GpsReceiver(std::move(channel), std::move(socket), std::move(reader));
}

std::uint16_t gpsd_port() {
  if (!std::getenv("GUSTLINE_TEST_REWRITE")) return kGpsdPort;
  const char* text = std::getenv("GUSTLINE_TEST_GPSD_PORT");
  if (!text) return kGpsdPort;
  const auto port = base::parse_u64(text);
  if (!port || *port == 0 || *port > 65535) return kGpsdPort;
  return static_cast<std::uint16_t>(*port);
}

}  // namespace gustline
