#pragma once
// KLOT's real live volume on a loopback store, as the window cases of the
// live stream set it up.

#include <chrono>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "app/tests/window_support.hpp"
#include "base/clock.hpp"
#include "dezova/tests/radar/real_chunks.hpp"
#include "test-support/object_store_server.hpp"

namespace window_test {

// The archive's newest volume (the bytes `volume`) six minutes before `live`
// began: the stream joins over it.
inline void put_archived_before_live(test_support::ObjectStoreServer& store,
                                     const real_chunks::RealLiveVolume& live, const std::string& volume) {
  const auto newest = live.volume_start - std::chrono::minutes(6);
  const std::string key = fmt::format("KLOT{:%Y%m%d_%H%M%S}_V06", newest);
  store.put(kArchiveBucketName, fmt::format("{:%Y/%m/%d}/KLOT/{}", newest, key), volume,
            base::SysTime(newest));
}

// The stream took the live volume's last chunk (in the ring's folder 42)
// and went on to look at volume 43, which never comes.
inline bool looks_past_live(const test_support::ObjectStoreServer& store,
                            const real_chunks::RealLiveVolume& live) {
  bool ended = false;
  for (const auto& r : store.requests()) {
    if (r.path.ends_with("/KLOT/42/" + live.names.back())) ended = true;
    if (ended && r.query_param("prefix") == "KLOT/43/") return true;
  }
  return false;
}

}  // namespace window_test
