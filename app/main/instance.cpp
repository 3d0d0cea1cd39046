#include "app/main/instance.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/main/options.hpp"
#include "app/platform/folders.hpp"
#include "base/fs.hpp"

namespace gustline {
namespace {

// How long a second start waits for the running window's greeting. Only a
// listener that accepts and then says nothing costs this wait (a free port
// refuses at once); a window busy on a loaded machine may take a moment to
// greet, and giving up early would open a second window beside it.
constexpr int kProbeTimeoutMs = 2000;
// 128 random bits, as hex.
constexpr std::size_t kInstanceTokenBytes = 16;
constexpr std::size_t kInstanceTokenChars = 2 * kInstanceTokenBytes;

std::string new_instance_token() {
  unsigned char raw[kInstanceTokenBytes];
  std::size_t have = 0;
  while (have < sizeof raw) {
    const ssize_t n = ::getrandom(raw + have, sizeof raw - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};  // no randomness: nobody is greeted
    have += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : raw) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// The same in time whatever the bytes, so the answer's delay tells a caller
// nothing of the token.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool send_all(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0)
      sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return false;
  }
  return true;
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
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

InstanceFiles instance_files() {
  const auto dir = app_dir("cache");
  if (!dir) return {};
  return {*dir / "instance-token", goto_link_path()};
}

namespace {

// The token's line sent and the greeting read back: the window on the port
// is this user's, in this home.
bool greeted(std::uint16_t port, std::string_view line) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.get() < 0 || !connect_within(s.get(), loopback(port), kProbeTimeoutMs)) return false;
  if (!send_all(s.get(), line)) return false;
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
  return std::string_view(got, sizeof got) == kInstanceGreeting;
}

}  // namespace

bool hand_off_link(std::string_view link, std::uint16_t port, const InstanceFiles& files) {
  const auto& goto_file = files.goto_file;
  // Only the window's own user can read its token: without it, whatever
  // holds the port is not our window.
  if (!files.token) return false;
  const auto token = base::read_regular_file(*files.token, kInstanceTokenChars);
  if (!token || token->size() != kInstanceTokenChars) return false;
  if (!greeted(port, *token + "\n")) return false;
  if (!goto_file) return false;
  std::error_code ec;
  std::filesystem::create_directories(goto_file->parent_path(), ec);  // the write reports what matters
  // Whole-file replacement, so the running window never reads half a link.
  if (!base::write_file_atomic(*goto_file, link)) return false;
  // The link is there: the window is told so and takes it at once. Should
  // that word not arrive, the window still takes the file when it is next
  // focused, so the link is handed over all the same.
  (void)greeted(port, *token + std::string(kLinkLeftSuffix) + "\n");
  return true;
}

bool hand_off_link(std::string_view link) {
  return hand_off_link(link, instance_port(), instance_files());
}

struct InstanceListener::State {
  std::uint16_t port = 0;
  Socket listener{-1};
  Socket stop_read{-1}, stop_write{-1};
  std::thread greeter;
  std::optional<std::filesystem::path> token_file;
  std::string token;

  void stop() {
    // Closing the writing end makes the reading end readable: the greeter's poll returns.
    stop_write = Socket(-1);
    if (greeter.joinable()) greeter.join();
    // The token first: a caller that still finds it would only be refused.
    if (token_file && !token.empty()) {
      if (const auto held = base::read_regular_file(*token_file, kInstanceTokenChars);
          held && same_token(*held, token)) {
        std::error_code ec;
        std::filesystem::remove(*token_file, ec);
      }
    }
    token_file.reset();
    listener = Socket(-1);
  }
  ~State() { stop(); }
};

InstanceListener::InstanceListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceListener::InstanceListener(InstanceListener&&) noexcept = default;
InstanceListener& InstanceListener::operator=(InstanceListener&&) noexcept = default;
InstanceListener::~InstanceListener() = default;

std::uint16_t InstanceListener::port() const {
  return state_->port;
}

void InstanceListener::stop() {
  if (state_) state_->stop();
}

std::optional<InstanceListener> start_instance_listener(std::uint16_t port, const InstanceFiles& files,
                                                       std::function<void()> link_left) {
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
  // The port is ours: a token of this window's own, readable by its user only.
  std::string token;
  if (files.token) {
    token = new_instance_token();
    (void)base::create_private_dirs(files.token->parent_path());
    if (token.empty() || !base::write_private_file_atomic(*files.token, token)) token.clear();
  }
  if (files.goto_file) {
    std::error_code ec;
    std::filesystem::remove(*files.goto_file, ec);
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) throw std::runtime_error("failed to make the listener's stop pipe");
  auto state = std::make_unique<InstanceListener::State>();
  state->port = ntohs(bound.sin_port);
  state->listener = Socket(s.release());
  state->stop_read = Socket(stop[0]);
  state->stop_write = Socket(stop[1]);
  state->token_file = files.token;
  state->token = token;
  try {
    state->greeter = std::thread(greet_instance_callers, state->listener.get(), state->stop_read.get(),
                                 std::move(token), std::move(link_left));
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
  return InstanceListener(std::move(state));
}

std::optional<InstanceListener> start_instance_listener() {
  return start_instance_listener(instance_port(), instance_files(), note_link_handed);
}

namespace {

// Callers waiting to send their line, each on its own clock: one that says
// nothing costs only its own slot, never the wait of the callers after it.
constexpr std::size_t kMostWaitingCallers = 64;

struct WaitingCaller {
  Socket conn;
  std::string line;
  std::chrono::steady_clock::time_point until;
};

enum class CallerRead { waiting, done, greet, link_left };

// Takes what the caller has sent so far; greet once its line is the token,
// and hear of a link left when the token is followed by kLinkLeftSuffix.
CallerRead read_caller(WaitingCaller& caller, const std::string& token) {
  constexpr std::size_t kLongest = kInstanceTokenChars + kLinkLeftSuffix.size();
  char buf[kLongest + 1];
  const ssize_t got = ::recv(caller.conn.get(), buf, sizeof buf, MSG_DONTWAIT);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return CallerRead::waiting;
  if (got <= 0) return CallerRead::done;
  caller.line.append(buf, static_cast<std::size_t>(got));
  const auto nl = caller.line.find('\n');
  if (nl == std::string::npos) return caller.line.size() > kLongest ? CallerRead::done : CallerRead::waiting;
  caller.line.resize(nl);
  if (token.empty()) return CallerRead::done;
  if (same_token(caller.line, token)) return CallerRead::greet;
  const std::string_view line = caller.line;
  if (line.size() == kLongest && line.substr(kInstanceTokenChars) == kLinkLeftSuffix &&
      same_token(line.substr(0, kInstanceTokenChars), token))
    return CallerRead::link_left;
  return CallerRead::done;
}

void greet_caller(int fd) {
  (void)send_all(fd, kInstanceGreeting);
  // Our FIN goes out before close() answers any unread bytes with a reset.
  ::shutdown(fd, SHUT_WR);
}

}  // namespace

void greet_instance_callers(int listener_fd, int stop_fd, std::string token, std::function<void()> link_left) {
  std::vector<WaitingCaller> waiting;
  std::vector<pollfd> polled;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(waiting, [&](const WaitingCaller& c) { return c.until <= now; });
    int wait_ms = -1;
    for (const auto& c : waiting) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.until - now).count();
      if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
    }
    polled.assign({{listener_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}});
    for (const auto& c : waiting) polled.push_back({c.conn.get(), POLLIN, 0});
    if (::poll(polled.data(), polled.size(), wait_ms) < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (polled[1].revents != 0) return;
    // Callers first: their slots are free again before new callers come in.
    std::vector<bool> finished(waiting.size(), false);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (polled[i + 2].revents == 0) continue;
      const CallerRead r = read_caller(waiting[i], token);
      if (r == CallerRead::waiting) continue;
      // The window is woken before the caller hears back, so a caller that
      // has its greeting knows the window has the word.
      if (r == CallerRead::link_left && link_left) link_left();
      if (r == CallerRead::greet || r == CallerRead::link_left) greet_caller(waiting[i].conn.get());
      finished[i] = true;
    }
    for (std::size_t i = waiting.size(); i-- > 0;)
      if (finished[i]) waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    if (polled[0].revents == 0) continue;
    const int c = ::accept4(listener_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      // Out of descriptors and the like: try again without spinning.
      if (errno != EINTR && errno != EAGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Full: the caller that has waited longest has had the most time to speak.
    if (waiting.size() >= kMostWaitingCallers) waiting.erase(waiting.begin());
    waiting.push_back({Socket(c), {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeTimeoutMs)});
  }
}

}  // namespace gustline
