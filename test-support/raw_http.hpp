#pragma once
// Plain-socket HTTP clients of the loopback servers' tests: exact bytes out,
// the whole answer back, so the head lines and the closing can be seen as sent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

struct RawAnswer {
  std::string bytes;
  bool closed = false;  // the server ended the connection (end of stream)
  bool reset = false;   // ... by a reset
  int error = 0;        // errno of a failed read other than a reset (a time-out: EAGAIN)
};

namespace detail {
// A client socket with the read and write limits; bound to `from` when it has an address.
inline int connected(std::uint16_t port, std::chrono::seconds limit, std::uint32_t from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval tv{static_cast<time_t>(limit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(from);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if ((from != INADDR_ANY && ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace detail

// Reads and writes give up after `limit` without progress: generous for an
// answer that is at hand, and a route that renders can be given more.
inline int connect_loopback(std::uint16_t port, std::chrono::seconds limit = std::chrono::seconds(20)) {
  return detail::connected(port, limit, INADDR_ANY);
}

// The same from the source address 127.0.0.<n>, so a test can play several hosts.
inline int connect_from(std::uint16_t port, int n, std::chrono::seconds limit = std::chrono::seconds(20)) {
  return detail::connected(port, limit, INADDR_LOOPBACK + static_cast<std::uint32_t>(n) - 1);
}

inline bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

inline RawAnswer read_to_end(int fd) {
  RawAnswer a;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      a.bytes.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) a.closed = true;
    if (n < 0 && errno == ECONNRESET) a.closed = a.reset = true;
    if (n < 0 && errno != ECONNRESET) a.error = errno;
    return a;
  }
}

// Sends `request` on `fd` (then, with `half_close`, ends the sending side), reads to the end and closes.
inline RawAnswer exchange(int fd, std::string_view request, bool half_close) {
  if (fd < 0) return RawAnswer{"", false, false, errno};
  send_all(fd, request);
  if (half_close) ::shutdown(fd, SHUT_WR);
  RawAnswer a = read_to_end(fd);
  ::close(fd);
  return a;
}

inline RawAnswer round_trip(std::uint16_t port, std::string_view request, bool half_close = false,
                            std::chrono::seconds limit = std::chrono::seconds(20)) {
  return exchange(connect_loopback(port, limit), request, half_close);
}

// `round_trip` from the source address 127.0.0.<n>.
inline RawAnswer round_trip_from(int n, std::uint16_t port, std::string_view request) {
  return exchange(connect_from(port, n), request, false);
}

// "GET <target> HTTP/1.1" with a Host line naming the loopback server, for
// a connection kept open after the answer.
inline std::string kept_request(std::string_view target, std::uint16_t port, std::string_view extra = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
         std::string(extra) + "\r\n";
}

// The same asking the server to close after the answer, for the one-shot
// exchanges above, which read to the end.
inline std::string get_request(std::string_view target, std::uint16_t port, std::string_view extra = "") {
  return kept_request(target, port, "Connection: close\r\n" + std::string(extra));
}

struct Answer {
  std::string status;  // "200 OK"
  std::string head;    // the head lines after the status line but the Date line, each with its CRLF
  std::string date;    // the Date line's value
  std::string body;
};
inline Answer split_answer(const std::string& bytes) {
  Answer a;
  const std::size_t end = bytes.find("\r\n\r\n");
  if (!bytes.starts_with("HTTP/1.1 ") || end == std::string::npos) return a;
  const std::size_t first = bytes.find("\r\n");
  a.status = bytes.substr(9, first - 9);
  a.head = bytes.substr(first + 2, end + 2 - (first + 2));
  a.body = bytes.substr(end + 4);
  if (const std::size_t at = a.head.find("Date: ");
      at != std::string::npos && (at == 0 || a.head[at - 1] == '\n')) {
    const std::size_t eol = a.head.find("\r\n", at);
    a.date = a.head.substr(at + 6, eol - at - 6);
    a.head.erase(at, eol + 2 - at);
  }
  return a;
}

// A connection kept open: requests sent one after another or several at
// once (pipelined), each answer read by its Content-Length.
class KeptConnection {
 public:
  explicit KeptConnection(std::uint16_t port, std::chrono::seconds limit = std::chrono::seconds(20))
      : fd_(connect_loopback(port, limit)) {}
  ~KeptConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool send(std::string_view bytes) { return fd_ >= 0 && send_all(fd_, bytes); }
  // The next whole answer; an empty status when the connection ended (or
  // timed out) before one was whole. A HEAD answer has no body to wait for.
  Answer next(bool head_only = false) {
    for (;;) {
      const std::size_t end = pending_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t length_at = pending_.find("Content-Length: ");
        std::size_t length = 0;
        if (length_at != std::string::npos && length_at < end)
          length =
              std::stoul(pending_.substr(length_at + 16, pending_.find("\r\n", length_at) - length_at - 16));
        if (head_only) length = 0;
        if (pending_.size() >= end + 4 + length) {
          Answer a = split_answer(pending_.substr(0, end + 4 + length));
          pending_.erase(0, end + 4 + length);
          return a;
        }
      }
      if (!read_some()) return {};
    }
  }
  // Whether the server ends the connection with nothing more to read
  // (waiting up to the connection's read limit).
  bool ends() {
    while (pending_.empty())
      if (!read_some()) return closed_;
    return false;
  }

 private:
  bool read_some() {
    char buf[16384];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
      pending_.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    closed_ = n == 0 || (n < 0 && errno == ECONNRESET);
    return false;
  }
  int fd_;
  std::string pending_;
  bool closed_ = false;
};
// The head lines an answer has after its status line, the Date line left
// out (split_answer takes it apart); `kept` for a connection kept open.
inline std::string expected_head(std::string_view type, std::size_t length, bool kept = false) {
  return "Content-Type: " + std::string(type) + "\r\nContent-Length: " + std::to_string(length) +
         "\r\nCache-Control: no-cache\r\nConnection: " + (kept ? "keep-alive" : "close") + "\r\n";
}

}  // namespace test_support
