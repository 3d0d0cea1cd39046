#pragma once
// A gpsd that takes connections and never reports: the tests of what must
// let go of a receiver that stays silent count how many hung up.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace test_support {

// A gpsd that takes the connection and the watch request and never reports:
// the reader on the other end waits in its read until its socket is shut.
class SilentGpsd {
 public:
  SilentGpsd() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentGpsd() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  SilentGpsd(const SilentGpsd&) = delete;
  SilentGpsd& operator=(const SilentGpsd&) = delete;
  std::uint16_t port() const { return port_; }
  // Connections whose peer has hung up.
  int closed_by_peer() const { return closed_; }

 private:
  void serve() {
    std::vector<int> peers;
    while (!stop_) {
      std::vector<pollfd> fds{{fd_, POLLIN, 0}};
      for (int p : peers) fds.push_back({p, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) peers.push_back(::accept(fd_, nullptr, nullptr));
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[256];
        if (::recv(fds[i].fd, buf, sizeof buf, 0) <= 0) {
          ::close(fds[i].fd);
          std::erase(peers, fds[i].fd);
          ++closed_;
        }
      }
    }
    for (int p : peers) ::close(p);
  }
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> closed_{0};
  std::thread thread_;
};

}  // namespace test_support
