// The GPS reader: gpsd's report lines one by one over a socket pair, and a
// real gpsd fed a recorded NMEA log by gpsfake on a free loopback port.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "app/platform/gps.hpp"
#include "test-support/gpsfake.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

extern char** environ;

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Lines written by a fake gpsd on one end of a socket pair; the reader on the other.
std::vector<GpsPosition> read_lines(const std::string& bytes, std::string* watch = nullptr) {
  int sv[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  auto ch = std::make_shared<base::Channel<GpsPosition>>();
  std::thread reader(run_gpsd_reader, sv[0], ch);
  char buf[64];
  const ssize_t n = ::recv(sv[1], buf, 35, MSG_WAITALL);
  if (watch) watch->assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(::send(sv[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(sv[1]);  // gpsd hangs up: the reader ends
  reader.join();
  EXPECT_TRUE(ch->closed());
  std::vector<GpsPosition> out;
  while (auto p = ch->try_recv()) out.push_back(*p);
  return out;
}

TEST(GpsdReports, OnlyFixedTimePositionReportsBecomePositions) {
  struct Case {
    const char* line;
    std::optional<GpsPosition> expected;
  };
  const Case cases[] = {
      {R"({"class":"TPV","mode":1,"lat":35.1,"lon":-97.2})", std::nullopt},
      {R"({"class":"TPV","mode":2,"lat":35.1,"lon":-97.2})", GpsPosition{-97.2, 35.1}},
      {R"({"class":"TPV","mode":3,"lat":35.4676,"lon":-97.5164,"alt":380.0,"speed":5.1})",
       GpsPosition{-97.5164, 35.4676}},
      {R"({"class":"TPV","mode":2.0,"lat":35.1,"lon":-97.2})", std::nullopt},
      {R"({"class":"TPV","mode":-3,"lat":35.1,"lon":-97.2})", std::nullopt},
      {R"({"class":"TPV","mode":"3","lat":35.1,"lon":-97.2})", std::nullopt},
      {R"({"class":"TPV","lat":35.1,"lon":-97.2})", std::nullopt},
      {R"({"class":"TPV","mode":3,"lat":35,"lon":-97})", GpsPosition{-97.0, 35.0}},
      {R"({"class":"TPV","mode":3,"lat":35.1})", std::nullopt},
      {R"({"class":"TPV","mode":3,"lat":"35.1","lon":-97.2})", std::nullopt},
      {R"({"class":"tpv","mode":3,"lat":35.1,"lon":-97.2})", std::nullopt},
      {R"({"class":"SKY","mode":3,"lat":35.1,"lon":-97.2})", std::nullopt},
      {R"(["TPV"])", std::nullopt},
      {R"({"class":"TPV","mode":3,"lat":35.1,"lon":-97.2)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(position_from_gpsd_line(c.line), c.expected);
  }
}

TEST(GpsdReader, SendsTheWatchCommandAndReadsLineAfterLine) {
  std::string watch;
  const auto got = read_lines(
      "{\"class\":\"VERSION\",\"release\":\"3.22\"}\n"
      "{\"class\":\"TPV\",\"mode\":3,\"lat\":35.1,\"lon\":-97.2}\r\n"
      "not json at all\n"
      "\n"
      "{\"class\":\"TPV\",\"mode\":1}\n"
      "{\"class\":\"TPV\",\"mode\":2,\"lat\":35.2,\"lon\":-97.3}\n"
      "{\"class\":\"TPV\",\"mode\":2,\"lat\":35.2,\"lon\":-97.3}\n",
      &watch);
  EXPECT_EQ(watch, "?WATCH={\"enable\":true,\"json\":true}\n");
  // A repeated report is sent again: thinning is the chase log's business.
  EXPECT_EQ(got, (std::vector<GpsPosition>{{-97.2, 35.1}, {-97.3, 35.2}, {-97.3, 35.2}}));
}

TEST(GpsdReader, InvalidUtf8EndsTheReader) {
  const auto got = read_lines(
      "{\"class\":\"TPV\",\"mode\":3,\"lat\":35.1,\"lon\":-97.2}\n"
      "{\"class\":\"TPV\",\"device\":\"\xff\xfe\"}\n"
      "{\"class\":\"TPV\",\"mode\":3,\"lat\":36.0,\"lon\":-98.0}\n");
  EXPECT_EQ(got, (std::vector<GpsPosition>{{-97.2, 35.1}}));
}

// --- against gpsd --------------------------------------------------------------

struct LoggedFix {
  double lat, lon;
};

// A drive north-east out of Oklahoma City, one fix a second, with a stretch
// where the receiver loses its fix. gpsd spends the first cycles of every
// activation finding the cycle's end, so the first fix repeats for a while.
std::vector<LoggedFix> write_drive_log(const std::filesystem::path& file) {
  std::vector<LoggedFix> fixes;
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < 24; ++i) {
    char t[32];
    std::snprintf(t, sizeof t, "18%02d%02d.00", i / 60, i % 60);
    const bool lost = i >= 14 && i < 18;
    const int step = i < 6 ? 0 : i - 5;
    const double lat_min = 28.056 + 0.05 * step, lon_min = 30.984 - 0.05 * step;
    char lat[16], lon[16];
    std::snprintf(lat, sizeof lat, "35%06.3f", lat_min);
    std::snprintf(lon, sizeof lon, "097%06.3f", lon_min);
    if (lost) {
      out << test_support::nmea_sentence(std::string("GPRMC,") + t + ",V,,,,,,,150526,,,N")
          << test_support::nmea_sentence(std::string("GPGGA,") + t + ",,,,,0,00,99.9,,M,,M,,")
          << test_support::nmea_sentence("GPGSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9");
      continue;
    }
    out << test_support::nmea_sentence(std::string("GPRMC,") + t + ",A," + lat + ",N," + lon + ",W,030.0,045.0,150526,,,A")
        << test_support::nmea_sentence(std::string("GPGGA,") + t + "," + lat + ",N," + lon + ",W,1,08,0.9,380.0,M,-25.0,M,,")
        << test_support::nmea_sentence("GPGSA,A,3,01,02,03,04,05,06,07,08,,,,,1.5,0.9,1.2");
    fixes.push_back({35.0 + lat_min / 60.0, -(97.0 + lon_min / 60.0)});
  }
  return fixes;
}

std::optional<GpsReceiver> connect_when_up(std::uint16_t port) {
  for (int i = 0; i < 100; ++i) {
    if (auto r = spawn_gpsd_thread(port)) return r;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

// Positions until `enough` distinct ones arrived (or 20 s passed).
std::vector<GpsPosition> collect(GpsReceiver& rx, std::size_t enough) {
  std::vector<GpsPosition> seen;
  for (int i = 0; i < 400; ++i) {
    if (auto p = rx.latest()) {
      if (seen.empty() || !(seen.back() == *p)) seen.push_back(*p);
      if (seen.size() >= enough) break;
    }
    std::this_thread::sleep_for(50ms);
  }
  return seen;
}

bool is_logged(const GpsPosition& p, const std::vector<LoggedFix>& fixes) {
  for (const auto& f : fixes)
    if (std::fabs(f.lat - p.latitude) < 1e-6 && std::fabs(f.lon - p.longitude) < 1e-6) return true;
  return false;
}

TEST(GpsdDaemon, PositionsFromARecordedDriveThenDisconnectAndReconnect) {
  const auto port = test_support::free_loopback_port();
  EXPECT_FALSE(spawn_gpsd_thread(port)) << "nobody listens yet: no receiver";

  test_support::TempDir dir;
  const auto fixes = write_drive_log(dir.path() / "drive.nmea");
  test_support::GpsFake fake(dir.path() / "drive.nmea", port);
  ASSERT_TRUE(fake.started()) << "gpsfake is not installed";
  auto rx = connect_when_up(port);
  ASSERT_TRUE(rx);

  const auto first = collect(*rx, 4);
  ASSERT_GE(first.size(), 4u);
  // Every position is one the receiver logged with a fix, longitude first;
  // the reports of the stretch without a fix gave none.
  for (const auto& p : first) EXPECT_TRUE(is_logged(p, fixes)) << p.longitude << "," << p.latitude;

  // The user disconnects and connects again: a fresh reader, fresh positions.
  rx.reset();
  auto again = spawn_gpsd_thread(port);
  ASSERT_TRUE(again);
  const auto second = collect(*again, 2);
  ASSERT_GE(second.size(), 2u);
  for (const auto& p : second) EXPECT_TRUE(is_logged(p, fixes));

  // gpsd goes away: the reader ends, the channel reports it, and what was
  // received stays readable.
  fake.stop();
  for (int i = 0; i < 100 && !again->disconnected(); ++i) {
    (void)again->latest();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(again->disconnected());
  EXPECT_FALSE(spawn_gpsd_thread(port));
}

}  // namespace
}  // namespace gustline
