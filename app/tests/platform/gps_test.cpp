// The GPS reader: gpsd's report lines one by one over a socket pair, and a
// real gpsd fed a recorded NMEA log by gpsfake on a free loopback port.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/platform/gps.hpp"
#include "test-support/gps_fake.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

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
      // A mode past the signed range is still a whole number of 2 or more.
      {R"({"class":"TPV","mode":18446744073709551615,"lat":35.1,"lon":-97.2})", GpsPosition{-97.2, 35.1}},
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

TEST(GpsdReports, ALostFixTheReconnectWaitAndAStalePosition) {
  for (const auto& [line, lost] : std::vector<std::pair<const char*, bool>>{
           {R"({"class":"TPV","mode":1,"lat":35.1,"lon":-97.2})", true},
           {R"({"class":"TPV","mode":0})", true},
           {R"({"class":"TPV","mode":-9223372036854775808})", true},
           {R"({"class":"TPV","mode":18446744073709551615})", false},
           {R"({"class":"TPV","mode":1.0})", false},
           {R"({"class":"TPV","mode":2,"lat":35.1,"lon":-97.2})", false},
           {R"({"class":"TPV"})", false},
           {R"({"class":"SKY","mode":1})", false},
           {"not json", false},
       }) {
    SCOPED_TRACE(line);
    EXPECT_EQ(gpsd_line_reports_no_fix(line), lost);
  }
  const std::pair<std::uint32_t, std::chrono::milliseconds> waits[] = {
      {0, 1s}, {1, 2s}, {2, 4s}, {4, 16s}, {5, 30s}, {6, 30s}, {4'000'000'000u, 30s}};
  for (const auto& [attempt, wait] : waits) EXPECT_EQ(gpsd_reconnect_delay(attempt), wait) << attempt;
  EXPECT_EQ(gpsd_reconnect_delay(3, 40ms, 100ms), 100ms);

  struct Stale {
    GpsLink link;
    std::optional<std::int64_t> fix_at;
    std::int64_t now;
    bool stale;
  };
  const Stale stale[] = {
      {GpsLink::Fixed, 100, 100, false},         {GpsLink::Fixed, 100, 110, false},
      {GpsLink::Fixed, 100, 111, true},          {GpsLink::Fixed, 100, 50, false},  // the clock stepped back
      {GpsLink::NoFix, 100, 100, true},          {GpsLink::Reconnecting, 100, 100, true},
      {GpsLink::Fixed, std::nullopt, 100, true},
  };
  for (const auto& c : stale)
    EXPECT_EQ(gps_position_stale(c.link, c.fix_at, c.now), c.stale)
        << static_cast<int>(c.link) << " " << c.now;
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

// A drive north-east out of Oklahoma City, one fix a second, with a stretch
// where the receiver loses its fix. gpsd spends the first cycles of every
// activation finding the cycle's end, so the first fix repeats for a while.
std::vector<test_support::NmeaFix> write_drive_log(const std::filesystem::path& file) {
  std::vector<test_support::NmeaFix> drive;
  for (int i = 0; i < 24; ++i) {
    const int step = i < 6 ? 0 : i - 5;
    const double lat_min = 28.056 + 0.05 * step, lon_min = 30.984 - 0.05 * step;
    drive.push_back({35.0 + lat_min / 60.0, -(97.0 + lon_min / 60.0), !(i >= 14 && i < 18)});
  }
  std::vector<test_support::NmeaFix> fixes;
  for (const auto& f : test_support::write_nmea_log(file, drive))
    if (f.fixed) fixes.push_back(f);
  return fixes;
}

using test_support::GpsFake;

std::optional<GpsReceiver> connect_when_up(std::uint16_t port) {
  for (int i = 0; i < 100; ++i) {
    if (auto r = spawn_gpsd_thread(port)) return r;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

// Positions until `enough` distinct ones arrived (or 20 s passed).
// Waits by the clock, generously: a gpsd just restarted on a loaded machine
// can take a while to replay its first fixes.
std::vector<GpsPosition> collect(GpsReceiver& rx, std::size_t enough) {
  std::vector<GpsPosition> seen;
  test_support::wait_until(
      [&] {
        if (auto p = rx.latest())
          if (seen.empty() || !(seen.back() == *p)) seen.push_back(*p);
        return seen.size() >= enough;
      },
      90s, 50ms);
  return seen;
}

bool is_logged(const GpsPosition& p, const std::vector<test_support::NmeaFix>& fixes) {
  for (const auto& f : fixes)
    if (std::fabs(f.lat - p.latitude) < 1e-6 && std::fabs(f.lon - p.longitude) < 1e-6) return true;
  return false;
}

// The recorded drive replayed by gpsfake to gpsd on `port`; `fixes` are its
// positions with a fix.
struct GpsdDrive {
  test_support::TempDir dir;
  std::vector<test_support::NmeaFix> fixes;
  GpsFake fake;
  explicit GpsdDrive(std::uint16_t port)
      : fixes(write_drive_log(dir.path() / "drive.nmea")), fake(dir.path() / "drive.nmea", port) {}
};

TEST(GpsdDaemon, PositionsFromARecordedDriveThenDisconnectAndReconnect) {
  const test_support::SharedBindPort held;
  const auto port = held.port();
  EXPECT_FALSE(spawn_gpsd_thread(port)) << "nobody listens yet: no receiver";

  const GpsdDrive drive(port);
  ASSERT_TRUE(drive.fake.started()) << "gpsfake is not installed";
  auto rx = connect_when_up(port);
  ASSERT_TRUE(rx);

  const auto first = collect(*rx, 4);
  ASSERT_GE(first.size(), 4u);
  // Every position is one the receiver logged with a fix, longitude first;
  // the reports of the stretch without a fix gave none.
  for (const auto& p : first) EXPECT_TRUE(is_logged(p, drive.fixes)) << p.longitude << "," << p.latitude;

  // The user disconnects and connects again: a fresh reader, fresh positions.
  rx.reset();
  auto again = spawn_gpsd_thread(port);
  ASSERT_TRUE(again);
  const auto second = collect(*again, 2);
  ASSERT_GE(second.size(), 2u);
  for (const auto& p : second) EXPECT_TRUE(is_logged(p, drive.fixes));
}

// The daemon's port while tests run side by side: another test's server
// that binds the number before gpsd does takes the IPv4 end (gpsd goes on
// with IPv6 alone) and a reader dialling it never hears a report. A held
// port is refused to such a bind, and gpsd still binds it and answers.
TEST(GpsdDaemon, AHeldPortIsTheDaemonsAlone) {
  const test_support::SharedBindPort held;
  const auto port = held.port();
  const auto stranger_binds = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
  };
  EXPECT_FALSE(stranger_binds()) << "a server of another test took the port before gpsd";
  const GpsdDrive drive(port);
  ASSERT_TRUE(drive.fake.started()) << "gpsfake is not installed";
  auto rx = connect_when_up(port);
  ASSERT_TRUE(rx);
  const auto seen = collect(*rx, 2);
  ASSERT_GE(seen.size(), 2u) << "gpsd on the held port never reported";
  for (const auto& p : seen) EXPECT_TRUE(is_logged(p, drive.fixes));
  EXPECT_FALSE(stranger_binds()) << "gpsd listens there";
}

// gpsd goes away under a connected reader: the reader says so and dials
// again, and a gpsd back on the port brings the positions back on the same
// receiver. Stopping the receiver ends a reader that is waiting to dial.
TEST(GpsdDaemon, AReaderWhoseDaemonWentAwayReconnects) {
  const test_support::SharedBindPort held;
  const auto port = held.port();
  test_support::TempDir dir;
  const auto fixes = write_drive_log(dir.path() / "drive.nmea");
  auto fake = std::make_unique<GpsFake>(dir.path() / "drive.nmea", port);
  ASSERT_TRUE(fake->started()) << "gpsfake is not installed";
  std::optional<GpsReceiver> rx;
  test_support::wait_until(
      [&] {
        rx = spawn_gpsd_thread(port, 50ms);
        return rx.has_value();
      },
      60s, 100ms);
  ASSERT_TRUE(rx);
  ASSERT_GE(collect(*rx, 2).size(), 2u);
  // The drive's stretch without a fix: gpsd reports it, and so does the link.
  EXPECT_TRUE(test_support::wait_until([&] { return rx->link() == GpsLink::NoFix; }, 30s));
  EXPECT_TRUE(test_support::wait_until([&] { return rx->link() == GpsLink::Fixed; }, 30s));

  fake->stop();
  fake.reset();
  EXPECT_TRUE(test_support::wait_until([&] { return rx->link() == GpsLink::Reconnecting; }, 30s));
  EXPECT_FALSE(rx->disconnected()) << "the reader goes on dialling";
  while (rx->latest()) {
  }

  fake = test_support::start_reporting_gpsfake(dir.path() / "drive.nmea", port);
  ASSERT_TRUE(fake) << "gpsfake did not come back on the port";
  const auto back = collect(*rx, 2);
  ASSERT_GE(back.size(), 2u) << "no positions after gpsd came back";
  for (const auto& p : back) EXPECT_TRUE(is_logged(p, fixes));
  EXPECT_TRUE(test_support::wait_until([&] { return rx->link() == GpsLink::Fixed; }, 30s));

  fake->stop();
  EXPECT_TRUE(test_support::wait_until([&] { return rx->link() == GpsLink::Reconnecting; }, 30s));
  rx.reset();  // joins a reader between dials: the test ends
}

}  // namespace
}  // namespace gustline
