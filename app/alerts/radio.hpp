#pragma once
// The weather-radio stream player: one relay's MP3 stream played on a thread
// of its own until Stop, reconnecting with a growing pause when the stream
// ends or fails, with a shared status for the radio panel.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "base/result.hpp"

namespace gustline {

namespace nwr_status {
struct Stopped {
  friend bool operator==(const Stopped&, const Stopped&) = default;
};
struct Connecting {
  friend bool operator==(const Connecting&, const Connecting&) = default;
};
struct Playing {
  friend bool operator==(const Playing&, const Playing&) = default;
};
struct Message {
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};
}  // namespace nwr_status
using NwrStatus =
    std::variant<nwr_status::Stopped, nwr_status::Connecting, nwr_status::Playing, nwr_status::Message>;

struct RadioOptions {
  // A stream that delivers nothing for this long is dropped and reconnected:
  // a relay that stalls would otherwise hold the player forever.
  std::chrono::milliseconds stall_timeout{30'000};
  std::chrono::milliseconds connect_timeout{10'000};
  // The length of one second of the reconnect schedule (2, 4, 8 … 60); tests shorten it.
  std::chrono::milliseconds pause_second{1'000};
  std::string user_agent;
  // Called with each reconnect pause, in schedule seconds, before it starts.
  std::function<void(int)> on_pause;
};

// Only http and https addresses are played.
base::Status check_radio_url(std::string_view url);

// The panel's handle on the player. At most one player thread runs: Play
// stops and joins the previous one first, and the destructor joins too.
class WeatherRadio {
 public:
  explicit WeatherRadio(RadioOptions options = {});
  ~WeatherRadio();
  WeatherRadio(const WeatherRadio&) = delete;
  WeatherRadio& operator=(const WeatherRadio&) = delete;

  base::Status play(std::string url, float volume);
  // Silences at once, closes the connection, joins the player.
  void stop();
  NwrStatus status() const;
  bool running() const;

  struct Shared;

 private:
  RadioOptions options_;
  std::shared_ptr<Shared> shared_;
  std::thread player_;
};

}  // namespace gustline
