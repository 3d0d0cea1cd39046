#pragma once
// The live position from a gpsd daemon on this machine: its JSON reports read
// on a thread the receiver owns, every report with a 2D or 3D fix sent on as
// one position. Connecting happens only on the user's request, and never
// again by itself when gpsd goes away.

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
  // The reader has ended (gpsd closed, a read failed) and nothing is left.
  bool disconnected() const;

 private:
  void stop();
  std::shared_ptr<base::Channel<GpsPosition>> channel_;
  std::shared_ptr<GpsdSocket> socket_;
  std::thread reader_;
};

// One report line of gpsd's protocol to a position: a "TPV" report whose
// integer "mode" is 2 or more and whose "lat" and "lon" are numbers.
std::optional<GpsPosition> position_from_gpsd_line(std::string_view line);

// The reader thread's body over a connected socket it takes over (and closes).
void run_gpsd_reader(int socket_fd, std::shared_ptr<base::Channel<GpsPosition>> sender);

// Connects to gpsd on 127.0.0.1 (the port is a parameter for tests), starts
// the reader and returns the window's end; nothing when no gpsd answers.
std::optional<GpsReceiver> spawn_gpsd_thread(std::uint16_t port = kGpsdPort);

// The port the user's "Connect GPS" reaches: gpsd's own; in tests (only with
// GUSTLINE_TEST_REWRITE set) GUSTLINE_TEST_GPSD_PORT, so a fake daemon on a
// free port stands in.
std::uint16_t gpsd_port();

}  // namespace gustline
