#pragma once
// A real gpsd fed a recorded NMEA log by gpsfake on a loopback port, for the
// tests of everything that reads positions from gpsd: the process group is
// ended as a group when the fake goes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

// One NMEA sentence with its checksum and line end.
inline std::string nmea_sentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// "ddmm.mmm" / "dddmm.mmm" of a positive angle in degrees.
inline std::string nmea_angle(double degrees, int width) {
  const int whole = static_cast<int>(degrees);
  const double minutes = (degrees - whole) * 60.0;
  char out[24];
  std::snprintf(out, sizeof out, "%0*d%06.3f", width, whole, minutes);
  return out;
}

// The three sentences of one second with a 3-D fix at (lat, lon) in the
// northern and western hemispheres, or without a fix.
inline std::string nmea_second(int second, double lat, double west_lon, bool fix) {
  char t[32];
  std::snprintf(t, sizeof t, "18%02d%02d.00", second / 60, second % 60);
  if (!fix)
    return nmea_sentence(std::string("GPRMC,") + t + ",V,,,,,,,150526,,,N") +
           nmea_sentence(std::string("GPGGA,") + t + ",,,,,0,00,99.9,,M,,M,,") +
           nmea_sentence("GPGSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9");
  const std::string la = nmea_angle(lat, 2), lo = nmea_angle(west_lon, 3);
  return nmea_sentence(std::string("GPRMC,") + t + ",A," + la + ",N," + lo + ",W,000.0,000.0,150526,,,A") +
         nmea_sentence(std::string("GPGGA,") + t + "," + la + ",N," + lo + ",W,1,08,0.9,200.0,M,-34.0,M,,") +
         nmea_sentence("GPGSA,A,3,01,02,03,04,05,06,07,08,,,,,1.5,0.9,1.2");
}

// gpsfake (and the gpsd it starts) in a process group of its own, ended as a group.
class GpsFake {
 public:
  GpsFake(const std::filesystem::path& log, std::uint16_t port) {
    std::vector<std::string> args{"gpsfake", "-q", "-c", "0.05", "-P", std::to_string(port), log.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "gpsfake", &fa, &attr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
  }
  ~GpsFake() { stop(); }
  GpsFake(const GpsFake&) = delete;
  GpsFake& operator=(const GpsFake&) = delete;
  bool started() const { return pid_ > 0; }
  void stop() {
    using namespace std::chrono_literals;
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGINT);  // gpsfake ends its daemon on an interrupt
    for (int i = 0; i < 50; ++i) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(100ms);
      if (i == 30) ::kill(-pid_, SIGKILL);
    }
    ::kill(-pid_, SIGKILL);  // whatever of the group is left
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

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
