#pragma once
// The live position from a gpsd daemon on this machine: its JSON reports read
// on a thread the receiver owns, every report with a 2D or 3D fix sent on as
// one position. Connecting first happens only on the user's request; once
// connected, a gpsd that goes away is dialled again with a growing wait, and
// the receiver says whether it has a link and a fix.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "base/channel.hpp"

namespace gustline {

// Longitude first, as everywhere positions are kept.
struct GpsPosition {
  double longitude = 0.0;
  double latitude = 0.0;
  friend bool operator==(const GpsPosition&, const GpsPosition&) = default;
};

inline constexpr std::uint16_t kGpsdPort = 2947;

struct GpsdSocket;

// What the reader knows of its source: reports with a fix coming in, gpsd
// there but reporting no fix, or gpsd gone and being dialled again.
enum class GpsLink : std::uint8_t { Fixed, NoFix, Reconnecting };

// The wait before the `attempt`-th dial after gpsd went away (0 first):
// `first`, doubled each time, never more than `cap`.
std::chrono::milliseconds gpsd_reconnect_delay(std::uint32_t attempt,
                                               std::chrono::milliseconds first = std::chrono::seconds(1),
                                               std::chrono::milliseconds cap = std::chrono::seconds(30));

// The window's end of a reader's channel, and the owner of the reader.
// Dropping it closes the channel, wakes the reader out of its read and joins
// it, so no reader outlives the window.
class GpsReceiver {
 public:
  explicit GpsReceiver(std::shared_ptr<base::Channel<GpsPosition>> ch) : channel_(std::move(ch)) {}
  GpsReceiver(std::shared_ptr<base::Channel<GpsPosition>> ch, std::shared_ptr<GpsdSocket> socket,
              std::thread reader);
  ~GpsReceiver();
  GpsReceiver(GpsReceiver&&) = default;
  GpsReceiver& operator=(GpsReceiver&& other) noexcept;
  GpsReceiver(const GpsReceiver&) = delete;
  GpsReceiver& operator=(const GpsReceiver&) = delete;

  // Drains everything waiting and keeps the newest (once per frame).
  std::optional<GpsPosition> latest();
  // The reader has ended (the receiver was stopped) and nothing is left.
  bool disconnected() const;
  GpsLink link() const;

 private:
  void stop();
  std::shared_ptr<base::Channel<GpsPosition>> channel_;
  std::shared_ptr<GpsdSocket> socket_;
  std::thread reader_;
};

inline constexpr std::int64_t kGpsFixStaleSeconds = 10;

// The last fix no longer tells where the user is: the link has no fix or is
// gone, or no fix came for kGpsFixStaleSeconds (gpsd reports every second).
bool gps_position_stale(GpsLink link, std::optional<std::int64_t> fix_unix, std::int64_t now_unix);

// True for a "TPV" report whose integer "mode" is below 2: the receiver has
// lost its fix.
bool gpsd_line_reports_no_fix(std::string_view line);

// One report line of gpsd's protocol to a position: a "TPV" report whose
// integer "mode" is 2 or more and whose "lat" and "lon" are numbers.
std::optional<GpsPosition> position_from_gpsd_line(std::string_view line);

// The reader thread's body over a connected socket it takes over (and closes).
void run_gpsd_reader(int socket_fd, std::shared_ptr<base::Channel<GpsPosition>> sender);

// Connects to gpsd on 127.0.0.1 (the port is a parameter for tests), starts
// the reader and returns the window's end; nothing when no gpsd answers.
// The reader dials again after `first_retry`, doubling up to 30 s, whenever
// gpsd goes away.
std::optional<GpsReceiver> spawn_gpsd_thread(std::uint16_t port = kGpsdPort,
                                             std::chrono::milliseconds first_retry = std::chrono::seconds(1));

// The port the user's "Connect GPS" reaches: gpsd's own; in tests (only with
// GUSTLINE_TEST_REWRITE set) GUSTLINE_TEST_GPSD_PORT, so a fake daemon on a
// free port stands in.
std::uint16_t gpsd_port();

}  // namespace gustline
