#include "app/platform/gps.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/number_text.hpp"
#include "base/utf8.hpp"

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

void run_gpsd_reader_on(int fd, const std::shared_ptr<base::Channel<GpsPosition>>& sender) {
  if (write_all(fd, kWatch)) {
    LineReader reader(fd);
    while (auto line = reader.next()) {
      if (!base::is_valid_utf8(*line)) break;
      const auto p = position_from_gpsd_line(*line);
      if (p && !sender->send(*p)) break;  // the window let go
    }
  }
  sender->close();
}

}  // namespace

// The reader's socket, closed by the reader when it ends. The receiver may
// only wake a socket that is still open: a closed number can already name
// another file, so both sides take the lock.
struct GpsdSocket {
  std::mutex mutex;
  int fd = -1;

  void close() {
    std::lock_guard lock(mutex);
    if (fd >= 0) ::close(std::exchange(fd, -1));
  }
  // Ends a blocked read at once: it returns as if gpsd had hung up.
  void wake() {
    std::lock_guard lock(mutex);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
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

std::optional<GpsPosition> position_from_gpsd_line(std::string_view line) {
  const auto v = nlohmann::json::parse(line, nullptr, false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  const auto cls = v.find("class");
  if (cls == v.end() || !cls->is_string() || cls->get_ref<const std::string&>() != "TPV") return std::nullopt;
  const auto mode = v.find("mode");
  if (mode == v.end() || !mode->is_number_integer()) return std::nullopt;
  // Either signedness: a negative mode is simply below 2.
  if (mode->is_number_unsigned() ? mode->get<std::uint64_t>() < 2 : mode->get<std::int64_t>() < 2)
    return std::nullopt;
  const auto lat = v.find("lat"), lon = v.find("lon");
  if (lat == v.end() || lon == v.end() || !lat->is_number() || !lon->is_number()) return std::nullopt;
  return GpsPosition{lon->get<double>(), lat->get<double>()};
}

void run_gpsd_reader(int fd, std::shared_ptr<base::Channel<GpsPosition>> sender) {
  run_gpsd_reader_on(fd, sender);
  ::close(fd);
}

std::optional<GpsReceiver> spawn_gpsd_thread(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // Reads block until gpsd speaks or hangs up.
  timeval none{};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  auto channel = std::make_shared<base::Channel<GpsPosition>>();
  auto socket = std::make_shared<GpsdSocket>();
  socket->fd = fd;
  std::thread reader;
  try {
    reader = std::thread([socket, channel] {
      run_gpsd_reader_on(socket->fd, channel);
      socket->close();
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
