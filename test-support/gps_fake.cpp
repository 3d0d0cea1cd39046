/*
 * Writes NMEA logs and plays them through gpsfake to a daemon that tests can dial on loopback. The
 * log writer hands back each position as rounded in its text, so a test can compare against what
 * was really sent. GpsFake holds the child and its process group in pid_, where 0 means there is
 * nothing to stop. The starter at the end creates one, then keeps dialling the port until a TPV
 * line arrives or its attempts run out.
 */
#include "test-support/gps_fake.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

// Degrees as NMEA's ddmm.mmm (dddmm.mmm for longitude), the hemisphere apart.
struct NmeaAngle {
  std::string text;
  char hemisphere;
  double written;  // the degrees the text stands for, signed
};

NmeaAngle gps_fake_angle(double degrees, int degree_digits, char positive, char negative) {
  const double a = std::fabs(degrees);
  int whole = static_cast<int>(a);
  double minutes = std::round((a - whole) * 60.0 * 1000.0) / 1000.0;
  // Rounding can fill up the minute: 41.9999999 gives 41 and 60.000, which is carried over to 42
  // and 0 and printed as "4200.000".
  if (minutes >= 60.0) {
    whole += 1;
    minutes -= 60.0;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%0*d%06.3f", degree_digits, whole, minutes);
  // Taken from the rounded parts, not from the input, so that it equals what a reader of the text
  // works out.
  const double back = whole + minutes / 60.0;
  return {text, degrees < 0 ? negative : positive, degrees < 0 ? -back : back};
}

}  // namespace

std::string nmea_sentence(std::string_view body) {
  unsigned sum = 0;
  // The sum covers the body alone, without "$" and "*". The cast keeps a negative char from
  // spreading sign bits into it.
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + std::string(body) + tail;
}

std::vector<NmeaFix> write_nmea_log(const std::filesystem::path& file, const std::vector<NmeaFix>& fixes) {
  std::vector<NmeaFix> written;
  std::ofstream out(file, std::ios::binary);
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    char t[32];
    // Entry 75 is stamped 180115.00. The hour is fixed, so the stamps repeat after 3600 entries.
    std::snprintf(t, sizeof t, "18%02zu%02zu.00", (i / 60) % 60, i % 60);
    const auto& f = fixes[i];
    if (!f.fixed) {
      out << nmea_sentence(std::string("GPRMC,") + t + ",V,,,,,,,150526,,,N")
          << nmea_sentence(std::string("GPGGA,") + t + ",,,,,0,00,99.9,,M,,M,,")
          << nmea_sentence("GPGSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9");
      // Kept in the result too, so that its indices match those of `fixes`.
      written.push_back(f);
      continue;
    }
    const auto lat = gps_fake_angle(f.lat, 2, 'N', 'S');
    const auto lon = gps_fake_angle(f.lon, 3, 'E', 'W');
    const std::string where = lat.text + "," + lat.hemisphere + "," + lon.text + "," + lon.hemisphere;
    out << nmea_sentence(std::string("GPRMC,") + t + ",A," + where + ",030.0,045.0,150526,,,A")
        << nmea_sentence(std::string("GPGGA,") + t + "," + where + ",1,08,0.9,380.0,M,-25.0,M,,")
        << nmea_sentence("GPGSA,A,3,01,02,03,04,05,06,07,08,,,,,1.5,0.9,1.2");
    written.push_back({lat.written, lon.written, true});
  }
  return written;
}

GpsFake::GpsFake(const std::filesystem::path& log, std::uint16_t port, double cycle_seconds) {
  char cycle[32];
  std::snprintf(cycle, sizeof cycle, "%g", cycle_seconds);
  std::vector<std::string> args{"gpsfake", "-q", "-c", cycle, "-P", std::to_string(port), log.string()};
  std::vector<char*> argv;
  // argv points into the strings of `args`, which must stay unchanged until the spawn is done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's own pid; stop() relies on this when it
  // signals -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  // A failed spawn may leave any value in pid_, and stop() would signal it.
  if (posix_spawnp(&pid_, "gpsfake", &fa, &attr, argv.data(), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
}

GpsFake::~GpsFake() { stop(); }

void GpsFake::stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGINT);  // gpsfake ends its daemon on an interrupt
  bool reaped = false;
  // Waits about five seconds at most, in steps of 100 ms; after some three seconds the interrupt
  // is followed by a kill.
  for (int i = 0; i < 50 && !reaped; ++i) {
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) reaped = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (i == 30) ::kill(-pid_, SIGKILL);
  }
  ::kill(-pid_, SIGKILL);  // whatever of the group is left
  // The group has been killed by now, so this wait is short, and it leaves no zombie behind.
  if (!reaped) ::waitpid(pid_, nullptr, 0);
  // Makes a second call, such as the destructor's after an explicit stop, return at once.
  pid_ = 0;
}

namespace {

// One watch on the daemon: true once it sent a TPV report before `deadline`.
bool daemon_reports(std::uint16_t port, std::chrono::steady_clock::time_point deadline) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool heard = false;
  static constexpr std::string_view kWatch = "?WATCH={\"enable\":true,\"json\":true}\n";
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, kWatch.data(), kWatch.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kWatch.size())) {
    std::string seen;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      // The short timeout brings the loop back to its deadline check even when the daemon is
      // silent.
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;  // the daemon hung up: dial again
      seen.append(buf, static_cast<std::size_t>(n));
      heard = seen.find("\"class\":\"TPV\"") != std::string::npos;
      // Trimmed only after the search, and with a tail kept, so a marker split between two reads
      // is still found.
      if (seen.size() > 65536) seen.erase(0, seen.size() - 256);
    }
  }
  ::close(fd);
  return heard;
}

}  // namespace

std::unique_ptr<GpsFake> start_reporting_gpsfake(const std::filesystem::path& log, std::uint16_t port,
                                                 double cycle_seconds) {
  using namespace std::chrono_literals;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto fake = std::make_unique<GpsFake>(log, port, cycle_seconds);
    // A failed spawn is final; only a silent daemon earns another attempt.
    if (!fake->started()) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (daemon_reports(port, deadline)) return fake;
      // A refused connection returns at once, so without the pause this loop would spin. When the
      // attempt ends, `fake` is destroyed, which stops the old group before the next one takes the
      // same port.
      std::this_thread::sleep_for(50ms);
    }
  }
  return nullptr;
}

}  // namespace test_support
