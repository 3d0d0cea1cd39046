#pragma once
// The weather service's metadata of a point (its /points reply: the
// forecast office, the grid's forecast addresses, the station list), asked
// once for every reader of the same point: a forecast click reads it for the
// forecast and for the nearest station at the same time, and the second
// reader waits for the first one's answer instead of asking again. A good
// answer is kept a while (a point's office and grid change only when the
// service redraws its grids); a failure is handed to those who waited for it
// and then forgotten, so the next reader asks anew.

#include <chrono>
#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

// ".../points/<lat>,<lon>" with four decimals each, the service's own rounding.
std::string nws_points_url(double lat, double lon);

class NwsPointLookup {
 public:
  static constexpr std::chrono::minutes kKeep{30};
  // Good answers kept at most; the oldest goes first.
  static constexpr std::size_t kMaxPoints = 64;

  explicit NwsPointLookup(const base::Clock& clock = base::clock(), std::chrono::seconds keep = kKeep)
      : clock_(clock), keep_(keep) {}
  NwsPointLookup(const NwsPointLookup&) = delete;
  NwsPointLookup& operator=(const NwsPointLookup&) = delete;

  // The reply's text for the point: kept, being asked by another reader
  // (waited for), or asked now. Errors: the request's.
  base::Result<std::string> text(const base::HttpClient& client, double lat, double lon);

 private:
  struct Entry {
    std::shared_future<base::Result<std::string>> reply;
    std::optional<base::SysTime> arrived;  // none while asked
  };
  void trim_locked();

  const base::Clock& clock_;
  std::chrono::seconds keep_;
  std::mutex mutex_;
  std::map<std::string, Entry> points_;  // by address
};

}  // namespace dezova
