#pragma once
// The scan a pane shows: the shared volume, what the pane needs to know of it
// at a glance, and the sweep images built from it so far.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/tasks/off_frame.hpp"
#include "app/tiles/lru_map.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/radar/moment.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {
class DealiasReferences;  // dezova/analysis/dealias.hpp
}

namespace gustline {

struct Pane;  // app/pane/pane.hpp

struct SweepCacheKey {
  std::uint8_t moment = 0;
  std::size_t tilt = 0;
  bool dealias = false;
  bool operator==(const SweepCacheKey&) const = default;
};

}  // namespace gustline

template <>
struct std::hash<gustline::SweepCacheKey> {
  std::size_t operator()(const gustline::SweepCacheKey& k) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{k.tilt} << 16) ^ (std::uint64_t{k.moment} << 1) ^
                                      std::uint64_t{k.dealias});
  }
};

namespace gustline {

// Enough for the seven moments of the pane's tilt with a dealiased velocity
// (the readout), and the detectors' images of the two lowest tilts besides.
inline constexpr std::size_t kSweepCacheCapacity = 16;

using SharedSweep = std::shared_ptr<const dezova::SweepImage>;

struct PaneScan {
  PaneScan() = default;
  // The cache's index points into its own list: moved, never copied.
  PaneScan(const PaneScan&) = delete;
  PaneScan& operator=(const PaneScan&) = delete;
  PaneScan(PaneScan&&) = default;
  PaneScan& operator=(PaneScan&&) = default;

  radar_archive::SharedScan scan;
  std::string site;
  std::size_t tilt_count = 0;
  std::vector<float> tilt_angles;  // ascending
  std::array<bool, dezova::kMomentCount> moments{};  // in Moment order
  // The pane's data request this scan answers (Pane::data_generation then).
  std::uint64_t generation = 0;
  // The volume's name (its archive key, or the live chunk's volume) and time.
  std::string name;
  base::SysTime time{};
  // Differs from volume to volume of a site; a live volume keeps its stamp
  // while it grows, and the radials it holds so far count up.
  std::uint64_t volume_stamp = 0;
  std::uint64_t radial_count = 0;
  LruMap<SweepCacheKey, SharedSweep> sweeps{kSweepCacheCapacity};
  // The sweep image being built off the frame for the map, and which it is.
  std::optional<SweepCacheKey> building;
  OffFrameJob<base::Result<SharedSweep>> sweep_job;
  // Images the frame's other readers asked for, one build a key, and the
  // keys this volume cannot give (never asked for again).
  std::unordered_map<SweepCacheKey, OffFrameJob<base::Result<SharedSweep>>> reader_builds;
  std::unordered_set<SweepCacheKey> unbuildable;
};

// Where the frame has a missing sweep image built: on the runtime, with the
// dealiasing references every pane shares.
struct SweepBuilds {
  OffFrameRunner runner;
  std::shared_ptr<dezova::DealiasReferences> references;
};

// FNV-1a of the site and the volume time (in milliseconds), never 0.
std::uint64_t scan_volume_stamp(const radar_archive::RadarScan& scan, std::string_view site);
std::uint64_t scan_radial_count(const radar_archive::RadarScan& scan);

PaneScan make_pane_scan(radar_archive::SharedScan scan, std::string site, std::uint64_t generation);

// The pane's first sweep when the layer draws it: it answers the pane's
// current site and request, and the pane is on its tilt.
PaneScan* first_sweep_on_screen(const Pane& pane);

// The sweep image from the cache, built on a miss; only successes are kept.
base::Result<SharedSweep> pane_sweep_image(PaneScan& entry, std::uint8_t moment, std::size_t tilt,
                                           bool dealias, dezova::DealiasReferences* references);

// The same, with a miss built through `builds`: none while it is being built
// (the frames after ask again and take it once it is there, into the cache
// when it succeeded). Asking for another image leaves the one in flight unseen.
std::optional<base::Result<SharedSweep>> pane_sweep_image_off_frame(PaneScan& entry, std::uint8_t moment,
                                                                    std::size_t tilt, bool dealias,
                                                                    const SweepBuilds& builds);

// For the frame's readers (the readout, the detectors, the nowcast, the point
// windows): the image when the cache holds it, nullptr when the volume
// cannot give it, none while it is being built off the frame (asked for here
// once; the frame after it arrives takes it). Without a runtime it is built
// at once.
std::optional<SharedSweep> pane_sweep_ready(PaneScan& entry, std::uint8_t moment, std::size_t tilt, bool dealias,
                                            const SweepBuilds& builds);

// Every sweep image the program builds comes through here: the image kept
// for the volume (up to 64 over the process, the volume held weakly), else
// built now and kept; a build of the same image running on another thread is
// waited for, not done twice. The off-frame work calls it (the pane's builds,
// the radar tools' pictures, the column detectors); the frame asks through
// its pane's cache instead.
base::Result<SharedSweep> volume_sweep_image(const radar_archive::SharedScan& volume, const SweepCacheKey& key,
                                             dezova::DealiasReferences* references);
// Every tilt's image of `moment` the volume gives, lowest tilt first.
std::vector<SharedSweep> volume_tilt_sweeps(const radar_archive::SharedScan& volume, std::uint8_t moment,
                                            bool dealias, dezova::DealiasReferences* references);
// The images as the volume products read them.
std::vector<const dezova::SweepImage*> sweep_refs(std::span<const SharedSweep> images);

// Sweep images built on the thread running the frame, counted over the
// process: a build the frame waits for is a fault wherever a runtime exists.
std::uint64_t sweep_builds_on_frame_thread();

// After a live chunk: when the tilts are unchanged, drops the cached images of
// the tilts within 0.15 degrees of an updated elevation; when they changed,
// drops every cached image. Images still being built are dropped too: they
// hold the radials from before the chunk.
void forget_updated_sweeps(PaneScan& entry, std::span<const float> new_tilt_angles,
                           std::span<const float> updated_elevations);

}  // namespace gustline
