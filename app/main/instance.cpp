#include "app/main/instance.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/main/options.hpp"
#include "base/fs.hpp"

namespace gustline {
namespace {

// How long a second start waits for the running window's greeting. Only a
// listener that accepts and then says nothing costs this wait (a free port
// refuses at once); a window busy on a loaded machine may take a moment to
// greet, and giving up early would open a second window beside it.
constexpr int kProbeTimeoutMs = 2000;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

bool connect_within(int fd, const sockaddr_in& addr, int timeout_ms) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) return false;
    pollfd p{fd, POLLOUT, 0};
    int n;
    do n = ::poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return false;
  }
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

std::uint16_t instance_port() {
  if (const char* v = std::getenv("GUSTLINE_TEST_INSTANCE_PORT")) {
    if (auto p = parse_u64(v); p && *p > 0 && *p <= 65535) return static_cast<std::uint16_t>(*p);
  }
  return kInstancePort;
}

bool hand_off_link(std::string_view link, std::uint16_t port,
                   const std::optional<std::filesystem::path>& goto_file) {
  {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0 || !connect_within(s.get(), loopback(port), kProbeTimeoutMs)) return false;
    timeval tv{kProbeTimeoutMs / 1000, (kProbeTimeoutMs % 1000) * 1000};
    ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);  // failure: reads block, as before
    char got[kInstanceGreeting.size()];
    std::size_t have = 0;
    while (have < sizeof got) {
      const ssize_t n = ::recv(s.get(), got + have, sizeof got - have, 0);
      if (n > 0)
        have += static_cast<std::size_t>(n);
      else if (n < 0 && errno == EINTR)
        continue;
      else
        return false;  // time-out, reset, or the end before the whole greeting
    }
    if (std::string_view(got, sizeof got) != kInstanceGreeting) return false;
  }
  if (!goto_file) return false;
  std::error_code ec;
  std::filesystem::create_directories(goto_file->parent_path(), ec);  // the write reports what matters
  // Whole-file replacement, so the running window never reads half a link.
  return base::write_file_atomic(*goto_file, link).has_value();
}

bool hand_off_link(std::string_view link) {
  return hand_off_link(link, instance_port(), goto_link_path());
}

struct InstanceListener::State {
  std::uint16_t port = 0;
  Socket listener{-1};
  Socket stop_read{-1}, stop_write{-1};
  std::thread greeter;

  ~State() {
    // Closing the writing end makes the reading end readable: the greeter's poll returns.
    stop_write = Socket(-1);
    if (greeter.joinable()) greeter.join();
  }
};

InstanceListener::InstanceListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceListener::InstanceListener(InstanceListener&&) noexcept = default;
InstanceListener& InstanceListener::operator=(InstanceListener&&) noexcept = default;
InstanceListener::~InstanceListener() = default;

std::uint16_t InstanceListener::port() const {
  return state_->port;
}

std::optional<InstanceListener> start_instance_listener(std::uint16_t port) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return std::nullopt;
  const sockaddr_in addr = loopback(port);
  // The listener closes each greeted connection first, so every hand-off
  // leaves the port in TIME_WAIT for a minute; a window started again in
  // that minute must still get it.
  const int reuse = 1;
  if (::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) return std::nullopt;
  if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(s.get(), 128) != 0)
    return std::nullopt;
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(s.get(), reinterpret_cast<sockaddr*>(&bound), &len) != 0) return std::nullopt;
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) throw std::runtime_error("failed to make the listener's stop pipe");
  auto state = std::make_unique<InstanceListener::State>();
  state->port = ntohs(bound.sin_port);
  state->listener = Socket(s.release());
  state->stop_read = Socket(stop[0]);
  state->stop_write = Socket(stop[1]);
  try {
    state->greeter = std::thread(greet_instance_callers, state->listener.get(), state->stop_read.get());
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
  return InstanceListener(std::move(state));
}

std::optional<InstanceListener> start_instance_listener() {
  return start_instance_listener(instance_port());
}

void greet_instance_callers(int listener_fd, int stop_fd) {
  for (;;) {
    pollfd p[2] = {{listener_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (p[1].revents != 0) return;
    if (p[0].revents == 0) continue;
    const int c = ::accept4(listener_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      // Out of descriptors and the like: try again without spinning.
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    Socket conn(c);
    std::size_t sent = 0;
    while (sent < kInstanceGreeting.size()) {
      const ssize_t n =
          ::send(c, kInstanceGreeting.data() + sent, kInstanceGreeting.size() - sent, MSG_NOSIGNAL);
      if (n > 0)
        sent += static_cast<std::size_t>(n);
      else if (n < 0 && errno == EINTR)
        continue;
      else
        break;
    }
    // Our FIN goes out before close() answers any unread bytes with a reset.
    ::shutdown(c, SHUT_WR);
  }
}

}  // namespace gustline
