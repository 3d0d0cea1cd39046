/*
 * Builds sweep images from radar volumes and shares them between panes, readers and threads.
 * Images are held at two levels: a process-wide list keyed by volume object and guarded by a
 * mutex, and each PaneScan's own cache, which has no lock here, so calls on one entry must not
 * overlap. The pane functions first collect finished reader builds, then look in the entry's
 * cache, and only then build, or start a job that does. Their builds all end in
 * volume_sweep_image, so the same image asked for twice at once is built once. When a volume
 * grows, forget_updated_sweeps drops what no longer fits it.
 */
#include "app/pane/pane_scan.hpp"

#include <cmath>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

#include "app/pane/pane.hpp"
#include "dezova/analysis/dealias.hpp"

namespace gustline {
namespace {

// Images built lately, by the decoded volume they came from: an entry made
// again for a volume shown a moment ago (the loop's next round, a step back)
// starts with its images instead of building them again, and the radar
// tools' pictures and the column detectors read the images the panes built.
// The volume is held weakly, so one dropped from every cache finds no image
// here, and the images a pane's entry holds are the same images, not copies.
// An image being built is listed too: a second reader of it waits for that
// build instead of building it again.
class BuiltImages {
 public:
  // Enough for the seven moments of a 6-frame loop and a velocity dealiased.
  static constexpr std::size_t kKept = 64;

  // Returns the kept image, waits for a build already running, or builds on the calling thread, so
  // it can block. A waiter gets the first builder's result, failure included, and its own
  // `references` go unused.
  base::Result<SharedSweep> get_or_build(const radar_archive::SharedScan& volume, const SweepCacheKey& key,
                                         dezova::DealiasReferences* references) {
    std::promise<base::Result<SharedSweep>> promise;
    {
      // The search and the entry in `building_` happen under one lock; otherwise two threads could
      // both miss and both build.
      std::unique_lock lock(mutex_);
      if (SharedSweep kept = find_locked(volume, key)) return kept;
      for (const Building& b : building_)
        if (b.at == volume.get() && b.key == key) {
          auto answer = b.answer;
          // Unlocked before waiting, because the builder needs this mutex in keep and finish to
          // deliver the answer.
          lock.unlock();
          return answer.get();
        }
      building_.push_back({volume.get(), key, promise.get_future().share()});
    }
    // Whatever the build ends with, the waiters hear it and the list forgets it.
    base::Result<SharedSweep> result = base::fail("the sweep image could not be built");
    try {
      result = build(volume, key, references);
    } catch (...) {
      // `result` still holds the failure set above, so waiters get an error while the builder's
      // caller gets the exception. Without this call the entry would stay listed and later callers
      // would wait on a build that has ended.
      finish(volume.get(), key, promise, result);
      throw;
    }
    finish(volume.get(), key, promise, result);
    return result;
  }
  void keep(const radar_archive::SharedScan& volume, const SweepCacheKey& key, const SharedSweep& image) {
    std::lock_guard lock(mutex_);
    // Clears entries of volumes that are gone and an older image under the same key, so a key is
    // listed once per volume; past 64 the oldest entry goes first.
    std::erase_if(kept_, [&](const Kept& k) { return k.volume.expired() || (k.at == volume.get() && k.key == key); });
    kept_.push_back({volume, volume.get(), key, image});
    while (kept_.size() > kKept) kept_.pop_front();
  }
  // Copies shared pointers to the volume's kept images into the entry's cache. `entry.scan` must
  // be set before the call, or nothing is found.
  void fill(PaneScan& entry) const {
    if (!entry.scan) return;
    std::lock_guard lock(mutex_);
    for (const Kept& k : kept_)
      if (k.at == entry.scan.get() && k.volume.lock() == entry.scan) entry.sweeps.put(k.key, k.image);
  }

 private:
  struct Kept {
    // The address is a quick comparison and is not dereferenced. Since a new volume may be
    // allocated where an old one stood, a match counts only when the weak pointer also locks to
    // the same volume.
    std::weak_ptr<const radar_archive::RadarScan> volume;
    const radar_archive::RadarScan* at;
    SweepCacheKey key;
    SharedSweep image;
  };
  base::Result<SharedSweep> build(const radar_archive::SharedScan& volume, const SweepCacheKey& key,
                                  dezova::DealiasReferences* references) {
    auto built = dezova::build_sweep_image(*volume, static_cast<dezova::Moment>(key.moment), key.tilt,
                                           key.dealias ? references : nullptr);
    if (!built) return base::fail(std::move(built.error()));
    auto image = std::make_shared<const dezova::SweepImage>(std::move(*built));
    // Kept before finish takes the build off the list, so a caller in between finds the image in
    // one place or the other.
    keep(volume, key, image);
    return image;
  }
  // Failures are not kept, so once the entry is gone the next request builds again. The promise is
  // set after the lock is released, and waiters hold their own copy of the future.
  void finish(const radar_archive::RadarScan* at, const SweepCacheKey& key,
              std::promise<base::Result<SharedSweep>>& promise, const base::Result<SharedSweep>& result) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(building_, [&](const Building& b) { return b.at == at && b.key == key; });
    }
    promise.set_value(result);
  }
  struct Building {
    const radar_archive::RadarScan* at;  // the builder holds the volume meanwhile
    SweepCacheKey key;
    std::shared_future<base::Result<SharedSweep>> answer;
  };
  SharedSweep find_locked(const radar_archive::SharedScan& volume, const SweepCacheKey& key) const {
    for (const Kept& k : kept_)
      if (k.at == volume.get() && k.key == key && k.volume.lock() == volume) return k.image;
    return nullptr;
  }
  // Guards both `kept_` and `building_`; mutable so that the const fill can lock it.
  mutable std::mutex mutex_;
  std::deque<Kept> kept_;
  std::vector<Building> building_;
};

BuiltImages& built_images() {
  static BuiltImages images;
  return images;
}

}  // namespace

// Hashes the site and then the volume time, with -1 for a missing time. A volume that only gains
// radials keeps its stamp; scan_radial_count tells those states apart. A hash of 0 becomes 1, so 0
// is never returned for a volume.
std::uint64_t scan_volume_stamp(const radar_archive::RadarScan& scan, std::string_view site) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  };
  mix(site.data(), site.size());
  const std::int64_t ms = scan.volume_time ? scan.volume_time->time_since_epoch().count() : -1;
  mix(&ms, sizeof ms);
  return h == 0 ? 1 : h;
}

std::uint64_t scan_radial_count(const radar_archive::RadarScan& scan) {
  std::uint64_t n = 0;
  for (const auto& sweep : scan.sweeps) n += sweep.radials.size();
  return n;
}

// A null scan gives an entry with just its site and generation. The scan is moved in after the
// reads above it and before fill, which looks images up by `e.scan`.
PaneScan make_pane_scan(radar_archive::SharedScan scan, std::string site, std::uint64_t generation) {
  PaneScan e;
  e.site = std::move(site);
  e.generation = generation;
  if (scan) {
    e.tilt_angles = radar_archive::scan_tilt_angles(scan->sweeps);
    e.tilt_count = e.tilt_angles.size();
    e.moments = dezova::available_moments(scan->sweeps);
    e.volume_stamp = scan_volume_stamp(*scan, e.site);
    e.radial_count = scan_radial_count(*scan);
  }
  e.scan = std::move(scan);
  built_images().fill(e);
  return e;
}

// Returns a pointer the pane still owns, or null once the sweep no longer matches the pane's site,
// generation or tilt: one made for generation 4 is ignored when the pane is at 5.
PaneScan* first_sweep_on_screen(const Pane& pane) {
  PaneScan* first = pane.first_sweep.get();
  if (!first || !pane.site || first->site != *pane.site || first->generation != pane.data_generation ||
      pane.tilt != pane.first_sweep_tilt)
    return nullptr;
  return first;
}

namespace {

base::Result<SharedSweep> build_pane_sweep(const radar_archive::SharedScan& scan, const SweepCacheKey& key,
                                           dezova::DealiasReferences* references) {
  return volume_sweep_image(scan, key, references);
}

// The readers' builds that finished, into the cache.
void take_reader_builds(PaneScan& entry) {
  for (auto it = entry.reader_builds.begin(); it != entry.reader_builds.end();) {
    auto answer = it->second.take();
    if (!answer) {
      ++it;
      continue;
    }
    // A failure is remembered in `unbuildable`, so pane_sweep_ready does not start the same build
    // again until forget_updated_sweeps clears the set.
    if (*answer)
      entry.sweeps.put(it->first, **answer);
    else
      entry.unbuildable.insert(it->first);
    it = entry.reader_builds.erase(it);
  }
}

}  // namespace

base::Result<SharedSweep> volume_sweep_image(const radar_archive::SharedScan& volume, const SweepCacheKey& key,
                                             dezova::DealiasReferences* references) {
  if (!volume) return base::fail("no volume");
  return built_images().get_or_build(volume, key, references);
}

// Tilts that fail to build are left out, so a position in the result is not a tilt number: if tilt
// 1 of 0 to 2 fails, the second image is tilt 2.
std::vector<SharedSweep> volume_tilt_sweeps(const radar_archive::SharedScan& volume, std::uint8_t moment,
                                            bool dealias, dezova::DealiasReferences* references) {
  std::vector<SharedSweep> out;
  if (!volume) return out;
  const std::size_t tilts = radar_archive::scan_tilt_angles(volume->sweeps).size();
  for (std::size_t tilt = 0; tilt < tilts; ++tilt)
    if (auto image = volume_sweep_image(volume, {moment, tilt, dealias}, references)) out.push_back(std::move(*image));
  return out;
}

// The pointers own nothing: the images must be held elsewhere for as long as the result is used.
// Null images are skipped, so positions can shift.
std::vector<const dezova::SweepImage*> sweep_refs(std::span<const SharedSweep> images) {
  std::vector<const dezova::SweepImage*> refs;
  refs.reserve(images.size());
  for (const SharedSweep& image : images)
    if (image) refs.push_back(image.get());
  return refs;
}

std::uint64_t sweep_builds_on_frame_thread() {
  return base::frame_thread_work(base::FrameThreadWork::SweepImage);
}

// The blocking way: on a miss it builds, or waits for a running build, on the calling thread. A
// failure is returned but not recorded, so the next call tries again.
base::Result<SharedSweep> pane_sweep_image(PaneScan& entry, std::uint8_t moment, std::size_t tilt,
                                           bool dealias, dezova::DealiasReferences* references) {
  const SweepCacheKey key{moment, tilt, dealias};
  take_reader_builds(entry);
  if (const SharedSweep* hit = entry.sweeps.get(key)) return *hit;
  if (!entry.scan) return base::fail("scan has no site metadata");
  auto built = build_pane_sweep(entry.scan, key, references);
  if (!built) return built;
  entry.sweeps.put(key, *built);
  return built;
}

// Three answers: an image; a null pointer when there is no scan or the build has failed; or
// nullopt while a build is running, when the caller should ask again.
std::optional<SharedSweep> pane_sweep_ready(PaneScan& entry, std::uint8_t moment, std::size_t tilt, bool dealias,
                                            const SweepBuilds& builds) {
  const SweepCacheKey key{moment, tilt, dealias};
  take_reader_builds(entry);
  if (const SharedSweep* hit = entry.sweeps.get(key)) return *hit;
  if (!entry.scan || entry.unbuildable.contains(key)) return SharedSweep{};
  // The map's own build of the same image serves the readers too.
  if (entry.building == key) return std::nullopt;
  if (entry.reader_builds.contains(key)) return std::nullopt;
  // This reference must not be used after the take_reader_builds call below, which erases the
  // finished job.
  auto& job = entry.reader_builds[key];
  job.start(
      builds.runner,
      [scan = entry.scan, key, references = key.dealias ? builds.references : nullptr] {
        // The captured `scan` shares ownership, so the volume outlives the build even if the pane
        // drops its entry.
        return build_pane_sweep(scan, key, references.get());
      },
      base::fail("the sweep image could not be built"));
  // Without a runtime the answer is there already.
  take_reader_builds(entry);
  if (const SharedSweep* hit = entry.sweeps.get(key)) return *hit;
  if (entry.unbuildable.contains(key)) return SharedSweep{};
  return std::nullopt;
}

// The map's counterpart of pane_sweep_ready, with one job slot per entry. Nullopt means the build
// is still running, and a failure comes back as an error.
std::optional<base::Result<SharedSweep>> pane_sweep_image_off_frame(PaneScan& entry, std::uint8_t moment,
                                                                    std::size_t tilt, bool dealias,
                                                                    const SweepBuilds& builds) {
  const SweepCacheKey key{moment, tilt, dealias};
  take_reader_builds(entry);
  if (const SharedSweep* hit = entry.sweeps.get(key)) return *hit;
  if (!entry.scan) return base::fail("scan has no site metadata");
  // A reader's build of the same image serves the map: its answer comes
  // through the cache.
  if (entry.reader_builds.contains(key)) return std::nullopt;
  // Repeated calls for the same key only poll the job; another key starts the slot again for that
  // key.
  if (entry.building != key) {
    entry.building = key;
    entry.sweep_job.start(
        builds.runner,
        [scan = entry.scan, key, references = dealias ? builds.references : nullptr] {
          return build_pane_sweep(scan, key, references.get());
        },
        base::fail("the sweep image could not be built"));
  }
  auto answer = entry.sweep_job.take();
  if (!answer) return std::nullopt;
  // Cleared on failure too, so a later call for the key starts a new build.
  entry.building.reset();
  if (*answer) entry.sweeps.put(key, **answer);
  return answer;
}

// Call it with the angles of the grown volume; `entry.scan` is left as it is. `new_tilt_angles`
// must not view `entry.tilt_angles`, which is assigned from it at the end.
void forget_updated_sweeps(PaneScan& entry, std::span<const float> new_tilt_angles,
                           std::span<const float> updated_elevations) {
  // Builds under way read the older volume, and a sweep that could not be built before may be
  // buildable now, so both are forgotten.
  entry.building.reset();
  entry.sweep_job.drop();
  entry.reader_builds.clear();
  entry.unbuildable.clear();
  const bool same = std::equal(new_tilt_angles.begin(), new_tilt_angles.end(), entry.tilt_angles.begin(),
                               entry.tilt_angles.end());
  if (!same) {
    // Cache keys hold a tilt's index, not its angle: with a tilt inserted below, index 2 would
    // name another sweep, so the whole cache goes.
    entry.sweeps = LruMap<SweepCacheKey, SharedSweep>{kSweepCacheCapacity};
  } else {
    for (const float angle : updated_elevations) {
      for (std::size_t tilt = 0; tilt < entry.tilt_angles.size(); ++tilt) {
        if (std::fabs(entry.tilt_angles[tilt] - angle) > radar_archive::kTiltToleranceDeg) continue;
        // The first tilt within tolerance is the one updated; its images go for every moment, both
        // plain and dealiased. An angle that matches no tilt removes nothing.
        for (std::uint8_t m = 0; m < dezova::kMomentCount; ++m)
          for (const bool d : {false, true}) entry.sweeps.erase({m, tilt, d});
        break;
      }
    }
  }
  entry.tilt_angles.assign(new_tilt_angles.begin(), new_tilt_angles.end());
  entry.tilt_count = entry.tilt_angles.size();
}

}  // namespace gustline
