#pragma once
// The radar signature detectors of the active pane, run once per volume
// (and per change of the tuning) into one slot each, and their markers on
// the map. The lists feed the markers, the built-in alerts and the rules.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/tasks/off_frame.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/detectors.hpp"

namespace dezova {
class DealiasReferences;
}

namespace gustline {

struct SweepBuilds;  // app/pane/pane_scan.hpp

// What a slot's result was computed from. A live volume grows under one
// stamp, so the radials present are part of the key: the detectors run again
// as its chunks arrive.
struct DetectionKey {
  std::string site;  // of the pane's scan; empty without one
  std::size_t pane = 0;
  std::uint64_t stamp = 0;
  std::uint64_t radials = 0;
  std::uint64_t tuning = 0;  // TBSS and ZDR only
  bool operator==(const DetectionKey&) const = default;
};

// 64-bit FNV-1a over the three tuning values the signature detectors read.
std::uint64_t detector_tuning_hash(const dezova::DetectorTuning& tuning);
DetectionKey detection_cache_key(const Pane& pane, std::size_t index, std::optional<std::uint64_t> tuning);

struct ZdrResult {
  std::vector<dezova::ZdrColumnDetection> columns;
  std::optional<double> bright_band_km;
};

template <class T>
using DetectionSlot = std::optional<std::pair<DetectionKey, T>>;

// What one pass over the lowest tilt finds.
struct LowestTiltFound {
  std::vector<dezova::RotationCouplet> couplets;
  std::vector<dezova::TdsCluster> tds;
};

// Work off the frame for one key at a time: started once for a key, its
// answer taken only for that key; a start for another key drops the one
// before.
template <class R>
class KeyedJob {
 public:
  bool started_for(const DetectionKey& key) const { return key_ == key; }
  // A job that throws answers an empty R.
  void start(const DetectionKey& key, const OffFrameRunner& runner, std::function<R()> work) {
    key_ = key;
    job_.start(runner, std::move(work), R{});
  }
  // The answer of the work for `key` once it is there, once.
  std::optional<R> take(const DetectionKey& key) {
    if (key_ != key) return std::nullopt;
    auto answer = job_.take();
    if (answer) key_.reset();
    return answer;
  }
  void drop() {
    job_.drop();
    key_.reset();
  }

 private:
  OffFrameJob<R> job_;
  std::optional<DetectionKey> key_;
};

// The lists, and the work computing them off the frame.
struct DetectionSlots {
  DetectionSlot<std::vector<dezova::TdsCluster>> tds;
  DetectionSlot<std::vector<dezova::HailSpike>> tbss;
  DetectionSlot<ZdrResult> zdr;
  DetectionSlot<std::vector<dezova::RotationCouplet>> couplets;
  KeyedJob<LowestTiltFound> lowest_job;  // fills both tds and couplets
  KeyedJob<std::vector<dezova::HailSpike>> tbss_job;
  KeyedJob<ZdrResult> zdr_job;
};

// Which detectors run: their layer is on, or an enabled rule needs them.
struct DetectorNeeds {
  bool tds = false, tbss = false, zdr = false, couplets = false;
};

struct FreezingLevel {
  std::string site;
  double height_m = 0;  // above sea level
};

struct DetectorRunInput {
  const Pane* pane = nullptr;
  std::size_t index = 0;
  bool active = false;
  DetectorNeeds needs{};
  dezova::DetectorTuning tuning{};
  std::optional<FreezingLevel> freezing_level;
  dezova::DealiasReferences* references = nullptr;
  // Where the images are built and the detectors run, off the frame. None:
  // both at once, here (a record without a frame).
  const SweepBuilds* builds = nullptr;
};

// This frame's lists; `tds_new` and `couplets_new` say a list was computed
// anew (the built-in alerts run on it then); `wants_freezing_level` that ZDR
// columns wait for the site's freezing level.
struct PaneDetections {
  std::vector<dezova::TdsCluster> tds;
  std::vector<dezova::HailSpike> tbss;
  ZdrResult zdr;
  std::vector<dezova::RotationCouplet> couplets;
  bool tds_new = false, couplets_new = false;
  bool wants_freezing_level = false;
  // A detector asked for waits for its images or its work: its list is not
  // known yet (and says nothing about silence).
  bool waiting = false;
  // Why a detector that ran shows nothing: the moment it needs is missing, it
  // waits for a freezing level, or it found nothing over weather. Empty where
  // it found something or did not run.
  struct Silence {
    std::string tds, tbss, zdr, couplets;
  } silence;
};

PaneDetections run_pane_detectors(const DetectorRunInput& in, DetectionSlots& slots);

// The layer switches of the markers.
struct DetectionLayers {
  bool tds = false, tbss = false, zdr = false, couplets = false;
};

// Where the notes (why a layer is silent, the melting layer) may stand:
// the boxes they keep clear of, and how wide a text is.
struct PaneNotesRoom {
  std::span<const PaneRect> keep_clear;
  MeasureText measure;
};

// The markers, and the notes in their box; `notes_box` gets that box (none
// without a note).
ShapeList detection_marker_shapes(const Pane& pane, const PaneRect& rect, bool active,
                                  const DetectionLayers& layers, const PaneDetections& found,
                                  const PaneNotesRoom& room = {}, std::optional<PaneRect>* notes_box = nullptr);

}  // namespace gustline
