#pragma once
// A stand-in for the GPS receiver: gpsfake feeding a real gpsd a recorded
// NMEA log on a loopback port of the test's choosing, in a process group of
// its own that ends with the object.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// One second of the receiver's log: a fix, or a second without one.
struct NmeaFix {
  double lat = 0.0;
  double lon = 0.0;
  bool fixed = true;
};

// "$" + body + "*" + the checksum + CRLF.
std::string nmea_sentence(std::string_view body);

// Writes one RMC, GGA and GSA sentence per entry, a second apart from
// 18:00:00 UTC on 2026-05-15. Positions are written in minutes to three
// places: the fixes as written (what gpsd will report) are returned.
std::vector<NmeaFix> write_nmea_log(const std::filesystem::path& file, const std::vector<NmeaFix>& fixes);

class GpsFake {
 public:
  // `cycle_seconds` between sentences groups of the log (gpsfake -c).
  GpsFake(const std::filesystem::path& log, std::uint16_t port, double cycle_seconds = 0.05);
  ~GpsFake();
  GpsFake(const GpsFake&) = delete;
  GpsFake& operator=(const GpsFake&) = delete;
  // False when gpsfake could not be started (not installed).
  bool started() const { return pid_ > 0; }
  // Ends gpsfake and its daemon (an interrupt, then a kill of the group).
  void stop();

 private:
  pid_t pid_ = 0;
};

// A gpsfake whose daemon a probe of the test's own has heard report (any
// TPV line). On a loaded machine gpsfake can give up on its daemon's start,
// or a reader can dial in before the fake receiver is attached and hear
// nothing: a fake that stays silent for 30 s is started again, up to three
// times. Null when gpsfake is not installed or never reported.
std::unique_ptr<GpsFake> start_reporting_gpsfake(const std::filesystem::path& log, std::uint16_t port,
                                                 double cycle_seconds = 0.05);

}  // namespace test_support
