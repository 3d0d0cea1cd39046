#pragma once
// The radar-data channel: every task that brings radar volumes to a map pane
// (live stream, archive tasks, other networks) answers on it with one
// RadarFetchMessage per result, then asks the window for a repaint. The rules
// by which the frame applies a message that concern the tasks' side (which
// pane and stream a message belongs to, which failures are not shown) are
// here too, so that the frame and the tasks read them from one place.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

namespace radar_fetch {
// A whole volume to show in the pane; `newest` when the pane's newest-volume
// poll brought it (its answer ends that poll's failures, not only the key's).
struct Volume {
  std::string site;
  std::string key;
  radar_archive::RadarScan scan;
  std::size_t pane = 0;
  base::SysTime scan_time;
  bool newest = false;
};
// The first sweep of a Volume still decoding: the cuts of the pane's tilt
// `tilt` when the load was asked for, alone in `scan`. Its Volume follows.
struct FirstSweep {
  std::string site;
  std::string key;
  radar_archive::RadarScan scan;
  std::size_t pane = 0;
  base::SysTime scan_time;
  std::size_t tilt = 0;
};
// The live volume grew; `changed_tilts` (degrees) are new or changed.
// `generation` is the stream's own, as the window started it.
struct LiveUpdate {
  std::string site;
  std::string chunk_name;
  std::vector<float> changed_tilts;
  radar_archive::SharedScan scan;
  std::size_t pane = 0;
  base::SysTime scan_time;
  std::uint64_t generation = 0;
};
// The live stream of this pane and generation has ended.
struct LiveEnded {
  std::string site;
  std::size_t pane = 0;
  std::uint64_t generation = 0;
};
// The archive keys of the site for one UTC day, in listing order.
struct FrameList {
  std::string site;
  std::vector<std::string> keys;
  std::size_t pane = 0;
  std::chrono::sys_days date;
};
// The newest-volume poll found a volume newer than the one the pane holds
// and is fetching it; its Volume or LoadFailed follows. Until then the pane
// keeps the frame before it on screen and knows a newer one is coming.
struct NewestFetching {
  std::string site;
  std::string key;
  std::size_t pane = 0;
  base::SysTime scan_time;
};
// The request resolves to the volume the pane shows already.
struct Unchanged {
  std::string site;
  std::size_t pane = 0;
};
// A volume fetched ahead for the animation loop.
struct Prefetched {
  std::string site;
  std::string key;
  radar_archive::RadarScan scan;
  std::size_t pane = 0;
};
// A volume load failed; `error` is its display text; `key` the volume asked
// for by key, none for the newest-volume poll; `volume_time` the time of the
// newest volume that failed, when the poll got as far as naming one.
struct LoadFailed {
  std::string site;
  std::string error;
  std::size_t pane = 0;
  std::optional<std::string> key{};
  std::optional<base::SysTime> volume_time{};
};
// A volume fetched ahead failed; nothing is shown, but it waits its turn
// before it is asked again.
struct PrefetchFailed {
  std::string site;
  std::string key;
  std::string error;
  std::size_t pane = 0;
};
// The day's listing failed; `error` is its text (the task logged it).
struct FrameListFailed {
  std::string site;
  std::string error;
  std::size_t pane = 0;
  std::chrono::sys_days date;
};
}  // namespace radar_fetch

using RadarFetchMessage =
    std::variant<radar_fetch::Volume, radar_fetch::FirstSweep, radar_fetch::LiveUpdate, radar_fetch::LiveEnded, radar_fetch::FrameList,
                 radar_fetch::NewestFetching, radar_fetch::Unchanged, radar_fetch::Prefetched, radar_fetch::LoadFailed,
                 radar_fetch::FrameListFailed, radar_fetch::PrefetchFailed>;

using RadarChannel = base::Channel<RadarFetchMessage>;

// What every radar task is given: its clone of the sending end and the
// window's repaint request (a counter in tests).
struct RadarReply {
  std::shared_ptr<RadarChannel> channel;
  std::function<void()> repaint;

  // Sends, then asks for a repaint. A closed channel (the window is gone)
  // drops the message; that is no failure of the task.
  void send(RadarFetchMessage message) const;
  void request_repaint() const;
};

// The pane and site every message names.
std::size_t message_pane(const RadarFetchMessage& message);
const std::string& message_site(const RadarFetchMessage& message);

// The window's record of the live stream it started.
struct LiveStreamRecord {
  std::string site;
  std::size_t pane = 0;
  std::uint64_t generation = 0;
};

// A volume load started for a pane and not answered yet: the site and, for a
// load by key, the key asked for.
struct PendingLoad {
  std::string site;
  std::optional<std::string> key;
};

// LiveEnded clears the record only for the stream it names: the same pane
// and the same generation. The site is not compared (the pane may have moved
// on to another site while the stream was ending); an older stream of the
// pane that ends late leaves a newer one's record alone. True when cleared.
bool apply_live_ended(std::optional<LiveStreamRecord>& record, const radar_fetch::LiveEnded& ended);

// Every message but LiveEnded is for a pane only while that pane exists and
// still shows the site the request was made for. `pane_sites` holds each
// pane's site (none for a pane without one).
bool message_for_current_pane(const RadarFetchMessage& message,
                              std::span<const std::optional<std::string>> pane_sites);

// A volume still being written fails with this in its text; the pane shows
// no error for it.
inline constexpr std::string_view kIncompleteVolumeMark = "missing coverage pattern";
bool is_incomplete_volume_error(std::string_view error);

// The process-wide status line: an optional text and whether the work it
// reports is still going on.
struct StatusLine {
  bool busy = false;
  std::string text;
};
void set_status_line(bool busy, std::string_view text);
// The owned form: the work is done.
void set_status_line(std::string text);
// Nothing when no text was ever set.
std::optional<StatusLine> status_line();

}  // namespace gustline
