/*
 * Runs the signature detectors on the active pane's radar volume and turns what they find into map
 * markers and notes. Each frame run_pane_detectors compares the key of the current volume with the
 * key stored in each slot, starts a job where they differ, and copies a list out only when its
 * slot holds exactly that key. Jobs start once their sweep images are ready, so a result may take
 * several frames, during which the output is flagged as waiting. Slots and jobs live in the
 * caller's DetectionSlots and must persist between frames. detection_marker_shapes then draws from
 * the copied lists alone and computes no detections.
 */
#include "app/pane/overlays/detections.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/core.h>

#include "app/pane/label_register.hpp"
#include "app/pane/overlays/pane_notes.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/pane_utils.hpp"
#include "app/pane/sweep_sampling.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {
namespace {

// The moments the detectors read, by their number in the moments table.
constexpr std::uint8_t detect_moment(dezova::Moment m) {
  return static_cast<std::uint8_t>(dezova::moment_index(m));
}
constexpr std::uint8_t kDetectRef = detect_moment(dezova::Moment::Reflectivity),
                       kDetectVel = detect_moment(dezova::Moment::Velocity),
                       kDetectSw = detect_moment(dezova::Moment::SpectrumWidth),
                       kDetectZdr = detect_moment(dezova::Moment::DifferentialReflectivity),
                       kDetectCc = detect_moment(dezova::Moment::CorrelationCoefficient);

// Folds bytes into the running hash: the xor comes before the multiply, and h carries over from
// call to call, so both the order of the calls and the byte order of the values affect the result.
void detection_hash_bytes(std::uint64_t& h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
}

// The images a detector reads, from the pane's cache: none while one is still
// being built off the frame (the detector waits for it), nullptr for one the
// volume cannot give.
class DetectionImages {
 public:
  DetectionImages(PaneScan& entry, const DetectorRunInput& in) : entry_(entry), in_(in) {}
  // The answer has three states: an empty optional means try again on a later frame, an optional
  // holding null means this volume will not give the image, and otherwise it holds the image.
  // Callers must test the optional and the pointer separately.
  std::optional<SharedSweep> get(std::uint8_t moment, bool dealias, std::size_t tilt = 0) {
    // A missing moment or tilt is a final answer, not a wait, so the optional is filled with a
    // null image and the detector can go on without it.
    if (moment >= entry_.moments.size() || !entry_.moments[moment] || entry_.tilt_count <= tilt) return SharedSweep{};
    if (in_.builds) return pane_sweep_ready(entry_, moment, tilt, dealias, *in_.builds);
    auto image = pane_sweep_image(entry_, moment, tilt, dealias, dealias ? in_.references : nullptr);
    return image ? *image : nullptr;
  }

 private:
  PaneScan& entry_;
  const DetectorRunInput& in_;
};

// Without builds the runner is empty and the work runs at once in the caller, so a result can be
// taken in the same call that started it.
OffFrameRunner detection_runner(const DetectorRunInput& in) {
  return in.builds ? in.builds->runner : OffFrameRunner{};
}

// The lowest tilt's debris and rotation: the couplets over its weather
// screen, and the debris signatures inside them.
LowestTiltFound find_on_lowest_tilt(const SharedSweep& ref, const SharedSweep& cc, const SharedSweep& vel,
                                    const SharedSweep& sw, const SharedSweep& above) {
  LowestTiltFound found;
  // Any of these images may be null here, and the screen is given all four regardless.
  const dezova::WeatherScreen weather = dezova::screen_weather({ref.get(), vel.get(), sw.get(), above.get()});
  if (vel) found.couplets = dezova::detect_rotation_couplets(*vel, weather);
  // The debris search takes the couplets just found, so the order matters. Without velocity the
  // couplet list is empty when it gets here.
  if (ref && cc) found.tds = dezova::detect_tds(*ref, *cc, weather, found.couplets);
  return found;
}

ShapeColour detection_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {r, g, b, 255};
}

bool scan_has(const PaneScan* entry, std::uint8_t moment) {
  return entry && moment < entry->moments.size() && entry->moments[moment];
}

// Called only when no requested detector is still waiting, so an empty list here means that
// nothing was found or that an input was missing. Each text is set only for a detector that was
// asked for.
void explain_silence(const DetectorRunInput& in, const PaneScan* entry, PaneDetections& out) {
  if (!in.pane || !in.pane->scan) return;
  auto& s = out.silence;
  if (in.needs.couplets && out.couplets.empty())
    s.couplets = scan_has(entry, kDetectVel) ? "Rotation: no couplet over weather echo"
                                             : "Rotation: this volume has no velocity";
  if (in.needs.tds && out.tds.empty())
    s.tds = !scan_has(entry, kDetectCc)    ? "TDS: this volume has no correlation coefficient"
            : !scan_has(entry, kDetectVel) ? "TDS: this volume has no velocity to find rotation in"
                                           : "TDS: no debris signature inside a couplet";
  if (in.needs.tbss && out.tbss.empty())
    s.tbss = scan_has(entry, kDetectCc)
                 ? fmt::format("TBSS: no hail spike behind a {:.0f} dBZ core", in.tuning.tbss_core_dbz)
                 : "TBSS: this volume has no correlation coefficient";
  if (in.needs.zdr) {
    // The freezing level is tested first because without it the detector has not run at all.
    // Reading the site is valid here since the flag is set only when the pane has one.
    if (out.wants_freezing_level)
      s.zdr = fmt::format("ZDR columns, bright band: no HRRR freezing level for {} yet", *in.pane->site);
    else if (!scan_has(entry, kDetectZdr))
      s.zdr = "ZDR columns: this volume has no differential reflectivity";
    else if (out.zdr.columns.empty() && in.freezing_level)
      s.zdr = fmt::format("ZDR columns: none above the HRRR freezing level ({:.1f} km MSL)",
                          in.freezing_level->height_m / 1000.0);
  }
}

template <class R>
bool slot_holds(const DetectionSlot<R>& slot, const DetectionKey& key) {
  // The whole key must match: another pane, site, volume, radial count or tuning makes the stored
  // result stale.
  return slot && slot->first == key;
}

// The slot's result for `key` copied to `out`; false while it is not known yet.
template <class R>
bool copy_held(R& out, const DetectionSlot<R>& slot, const DetectionKey& key) {
  // A stale result stays in its slot until it is replaced, but is never copied out, so markers of
  // an older volume do not appear on a newer one.
  if (!slot_holds(slot, key)) return false;
  out = slot->second;
  return true;
}

// Brings `slot` to `key` when it holds another: the work `make_work` gives
// (none while its images are still being built) started once for the key,
// its answer put in the slot once there.
template <class R, class MakeWork>
void fill_slot(DetectionSlot<R>& slot, KeyedJob<R>& job, const DetectionKey& key,
               const OffFrameRunner& runner, MakeWork&& make_work) {
  if (slot_holds(slot, key)) return;
  // An empty function from make_work means its images are not ready. No job is started then, and
  // the next call asks again.
  if (!job.started_for(key))
    if (std::function<R()> work = make_work()) job.start(key, runner, std::move(work));
  // Tried right after the start as well, so work that ran at once fills the slot in this same
  // call.
  if (auto found = job.take(key)) slot.emplace(key, std::move(*found));
}

}  // namespace

// The three values are hashed one by one by their bit patterns, so a change of any of them,
// however small, changes the input of the hash, while other fields or padding of the struct play
// no part.
std::uint64_t detector_tuning_hash(const dezova::DetectorTuning& tuning) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const std::uint32_t core = std::bit_cast<std::uint32_t>(tuning.tbss_core_dbz);
  const std::uint32_t zdr = std::bit_cast<std::uint32_t>(tuning.zdr_min_db);
  const std::uint64_t depth = std::bit_cast<std::uint64_t>(tuning.zdr_min_depth_km);
  detection_hash_bytes(h, &core, sizeof core);
  detection_hash_bytes(h, &zdr, sizeof zdr);
  detection_hash_bytes(h, &depth, sizeof depth);
  return h;
}

// Without a scan the site stays empty and the stamp and radials stay 0, which is still a valid key
// under which an empty result can be stored. Passing no tuning gives 0, so results that don't
// depend on the tuning survive a change of it.
DetectionKey detection_cache_key(const Pane& pane, std::size_t index, std::optional<std::uint64_t> tuning) {
  DetectionKey key;
  key.pane = index;
  if (pane.scan) {
    key.site = pane.scan->site;
    key.stamp = pane.scan->volume_stamp;
    key.radials = pane.scan->radial_count;
  }
  key.tuning = tuning.value_or(0);
  return key;
}

PaneDetections run_pane_detectors(const DetectorRunInput& in, DetectionSlots& slots) {
  PaneDetections out;
  // An inactive pane returns empty lists and leaves the slots as they are, so their results can be
  // used again if the key still matches.
  if (!in.pane || !in.active) return out;
  const Pane& pane = *in.pane;
  PaneScan* entry = pane.scan.get();
  const std::uint64_t tuning = detector_tuning_hash(in.tuning);
  const OffFrameRunner runner = detection_runner(in);
  bool waiting = false;

  // Debris and couplets share the lowest tilt and its screen: one piece of
  // work off the frame once its images are there.
  const DetectionKey lowest_key = detection_cache_key(pane, in.index, std::nullopt);
  const bool couplets_stale = in.needs.couplets && !slot_holds(slots.couplets, lowest_key);
  const bool tds_stale = in.needs.tds && !slot_holds(slots.tds, lowest_key);
  if (couplets_stale || tds_stale) {
    if (!entry) {
      // Without a scan there is nothing to compute: a job for an earlier volume is dropped and
      // empty lists are stored under the current key. They count as new once, and later frames
      // find them held.
      slots.lowest_job.drop();
      if (couplets_stale) slots.couplets.emplace(lowest_key, std::vector<dezova::RotationCouplet>{});
      if (tds_stale) slots.tds.emplace(lowest_key, std::vector<dezova::TdsCluster>{});
      out.couplets_new = couplets_stale;
      out.tds_new = tds_stale;
    } else {
      if (!slots.lowest_job.started_for(lowest_key)) {
        DetectionImages images(*entry, in);
        // All five images are requested before any is tested, so every missing one can be building
        // at the same time instead of one per frame.
        const auto ref = images.get(kDetectRef, false), cc = images.get(kDetectCc, false);
        const auto vel = images.get(kDetectVel, true), sw = images.get(kDetectSw, false);
        const auto above = images.get(kDetectRef, false, 1);
        // This tests only that each answer is known. A null image passes, so a volume without
        // correlation coefficient still gets its couplets.
        if (ref && cc && vel && sw && above)
          slots.lowest_job.start(lowest_key, runner,
                                 [ref = *ref, cc = *cc, vel = *vel, sw = *sw, above = *above] {
                                   return find_on_lowest_tilt(ref, cc, vel, sw, above);
                                 });
      }
      if (auto found = slots.lowest_job.take(lowest_key)) {
        // Both lists come from the same pass, whichever of them was asked for.
        if (in.needs.couplets) {
          // Taking the answer also clears the job's key. A list that was not asked for is
          // therefore not stored, and asking for it later on the same volume runs the pass again.
          slots.couplets.emplace(lowest_key, found->couplets);
          out.couplets_new = true;
        }
        if (in.needs.tds) {
          slots.tds.emplace(lowest_key, std::move(found->tds));
          out.tds_new = true;
        }
      }
    }
  }
  if (in.needs.couplets) waiting |= !copy_held(out.couplets, slots.couplets, lowest_key);
  if (in.needs.tds) waiting |= !copy_held(out.tds, slots.tds, lowest_key);

  if (in.needs.tbss) {
    const DetectionKey key = detection_cache_key(pane, in.index, tuning);
    // Storing an empty list for a pane without a scan also makes fill_slot return early, which
    // keeps the work below from dereferencing a null entry.
    if (!entry && !slot_holds(slots.tbss, key)) slots.tbss.emplace(key, std::vector<dezova::HailSpike>{});
    fill_slot(slots.tbss, slots.tbss_job, key, runner,
              [&]() -> std::function<std::vector<dezova::HailSpike>()> {
                DetectionImages images(*entry, in);
                const auto ref = images.get(kDetectRef, false), cc = images.get(kDetectCc, false);
                // Null here becomes an empty function, which tells fill_slot to wait. An image the
                // volume lacks passes this test and gives an empty list inside the work.
                if (!ref || !cc) return nullptr;
                return [ref = *ref, cc = *cc, core = in.tuning.tbss_core_dbz] {
                  return ref && cc ? dezova::detect_tbss(*ref, *cc, core) : std::vector<dezova::HailSpike>{};
                };
              });
    waiting |= !copy_held(out.tbss, slots.tbss, key);
  }
  if (in.needs.zdr) {
    // A level fetched for another site is not used, for instance just after the pane has changed
    // site.
    const bool known = pane.site && in.freezing_level && in.freezing_level->site == *pane.site;
    if (!known) {
      // The missing level is reported through this flag and not through waiting, so the other
      // detectors' results and notes are not held back.
      out.wants_freezing_level = pane.site.has_value();
    } else {
      const DetectionKey key = detection_cache_key(pane, in.index, tuning);
      // An entry may exist without its decoded scan, which the work below needs, so both cases
      // store an empty result.
      if ((!entry || !entry->scan) && !slot_holds(slots.zdr, key)) slots.zdr.emplace(key, ZdrResult{});
      fill_slot(slots.zdr, slots.zdr_job, key, runner, [&]() -> std::function<ZdrResult()> {
        const dezova::RadarSite* site = dezova::find_radar_site(*pane.site);
        const double elevation_m = site ? site->elevation : 0;
        // Turns the height above sea level into a height above the radar, in km: 3200 m over a
        // site at 400 m gives 2.8. A site not found in the table counts as 0 m.
        const double level_km = in.freezing_level->height_m / 1000.0 - elevation_m / 1000.0;
        // The column walk reads every tilt, more than the pane's cache keeps:
        // the volume's kept images, built in this work where nobody has yet.
        return [scan = entry->scan, level_km, tuning = in.tuning] {
          ZdrResult result;
          const auto zdr_images = volume_tilt_sweeps(scan, kDetectZdr, false, nullptr);
          const auto ref_images = volume_tilt_sweeps(scan, kDetectRef, false, nullptr);
          const auto cc_images = volume_tilt_sweeps(scan, kDetectCc, false, nullptr);
          const auto zdr = sweep_refs(zdr_images), ref = sweep_refs(ref_images), cc = sweep_refs(cc_images);
          result.columns =
              dezova::detect_zdr_columns(zdr, ref, level_km, tuning.zdr_min_db, tuning.zdr_min_depth_km);
          const auto ref_mid = sweeps_between_2_and_10_degrees(ref);
          const auto cc_mid = sweeps_between_2_and_10_degrees(cc);
          if (const auto band = dezova::find_bright_band_height(cc_mid, ref_mid))
            result.bright_band_km = band->height_km;
          return result;
        };
      });
      waiting |= !copy_held(out.zdr, slots.zdr, key);
    }
  }
  out.waiting = waiting;
  // Lists already known have been copied out by now. The notes are left for later, since an empty
  // list may only mean that its work is unfinished.
  if (waiting) return out;
  explain_silence(in, entry, out);
  return out;
}

ShapeList detection_marker_shapes(const Pane& pane, const PaneRect& rect, bool active,
                                  const DetectionLayers& layers, const PaneDetections& found,
                                  const PaneNotesRoom& room, std::optional<PaneRect>* notes_box) {
  ShapeList shapes;
  // Cleared before the early return, so an inactive pane does not leave the caller with the box of
  // an earlier frame.
  if (notes_box) notes_box->reset();
  if (!active) return shapes;
  const auto at = [&](double lon, double lat) -> std::optional<ScreenPoint> {
    // The latitude is clamped to the Web Mercator limit, because the projection runs to infinity
    // towards the poles.
    const ScreenPoint p = project_to_screen(pane, rect, lon, std::clamp(lat, -85.05112878, 85.05112878));
    // Only the centre point is tested: a marker just inside the edge is kept whole, and one just
    // outside is dropped with its label.
    if (!rect.contains(p.x, p.y)) return std::nullopt;
    return p;
  };
  if (layers.tds) {
    const ShapeColour c = detection_rgb(240, 40, 210);
    for (const auto& d : found.tds) {
      const auto p = at(d.lon, d.lat);
      if (!p) continue;
      const float x = p->x, y = p->y;
      ShapeMesh fill;
      // The translucent fill needs its colour multiplied by its alpha, while the opaque mesh
      // colours further down are the same either way.
      const ShapeColour soft = premultiplied(240, 40, 210, 60);
      // Screen y grows downward, so this triangle points down, while the hail spike's below points
      // up; the two differ in shape as well as colour.
      fill.vertices = {{x - 8, y - 8, 0, 0, soft}, {x + 8, y - 8, 0, 0, soft}, {x, y + 8, 0, 0, soft}};
      fill.indices = {0, 1, 2};
      shapes.push_back(std::move(fill));
      shapes.push_back(PolylineShape{{x - 8, y - 8, x + 8, y - 8, x, y + 8}, c, 2, true});
      shapes.push_back(TextShape{x, y - 10, fmt::format("TDS ρ{:.2f}", d.min_cc), c, 11, TextAnchor::CentreBottom});
    }
  }
  if (layers.tbss) {
    const ShapeColour c = detection_rgb(250, 210, 60);
    for (const auto& d : found.tbss) {
      const auto p = at(d.lon, d.lat);
      if (!p) continue;
      const float x = p->x, y = p->y;
      shapes.push_back(PolylineShape{{x, y - 7, x + 7, y + 7, x - 7, y + 7}, c, 2, true});
      shapes.push_back(
          TextShape{x, y - 9, fmt::format("TBSS {:.0f} dBZ", d.core_dbz), c, 11, TextAnchor::CentreBottom});
    }
  }
  if (layers.zdr) {
    const ShapeColour c = detection_rgb(120, 230, 160);
    for (const auto& d : found.zdr.columns) {
      const auto p = at(d.lon, d.lat);
      if (!p) continue;
      const float x = p->x, y = p->y;
      shapes.push_back(PolylineShape{{x, y + 8, x, y - 8}, c, 2});
      ShapeMesh head;
      // The base of the arrow head lies at y - 7, one point below the shaft's end at y - 8, so no
      // gap shows between them.
      head.vertices = {{x, y - 12, 0, 0, c}, {x - 4, y - 7, 0, 0, c}, {x + 4, y - 7, 0, 0, c}};
      head.indices = {0, 1, 2};
      shapes.push_back(std::move(head));
      shapes.push_back(
          TextShape{x + 6, y, fmt::format("ZDR +{:.1f} km", d.depth_km), c, 11, TextAnchor::LeftMiddle});
    }
  }
  // The silent layers say why, one line each, with the melting layer under
  // them, in one box at the pane's lower left.
  std::vector<PaneNoteLine> lines;
  const std::pair<bool, const std::string*> notes[] = {{layers.tds, &found.silence.tds},
                                                       {layers.couplets, &found.silence.couplets},
                                                       {layers.tbss, &found.silence.tbss},
                                                       {layers.zdr, &found.silence.zdr}};
  // A text is shown only while its layer is on: a detector may also run for a rule alone, and its
  // silence is then not shown.
  for (const auto& [on, text] : notes)
    if (on && !text->empty()) lines.push_back({*text});
  if (layers.zdr && found.zdr.bright_band_km)
    lines.push_back({fmt::format("melting layer ~{:.1f} km (bright band)", *found.zdr.bright_band_km),
                     detection_rgb(160, 200, 230)});
  PaneNotesView placed = pane_notes_view({rect, lines, room.measure, room.keep_clear});
  shapes.insert(shapes.end(), std::make_move_iterator(placed.shapes.begin()),
                std::make_move_iterator(placed.shapes.end()));
  if (notes_box) *notes_box = placed.box;
  if (layers.couplets) {
    // Rings for all; a label only where it overlaps no other, the strongest first.
    std::vector<std::size_t> order(found.couplets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indices leaves the caller's list untouched, and the stable sort keeps couplets of
    // equal strength in the detector's order, so the same label wins each time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return found.couplets[a].vrot > found.couplets[b].vrot;
    });
    std::vector<LabelBox> labels;
    for (const std::size_t i : order) {
      const auto& d = found.couplets[i];
      const auto p = at(d.lon, d.lat);
      if (!p) continue;
      // The limit is in m/s while the label is in knots: 36 m/s times 1.943844 is shown as 70 kt.
      const bool strong = d.vrot >= 36.0f;
      const ShapeColour c = strong ? detection_rgb(240, 60, 60) : detection_rgb(245, 160, 50);
      shapes.push_back(CircleShape{p->x, p->y, 11, c, 2});
      if (strong) shapes.push_back(CircleShape{p->x, p->y, 3.5f, c, 0});
      const std::string text = fmt::format("ROT {:.0f} kt", d.vrot * 1.943844);
      // The width is estimated at 6.4 points a character, not measured: "ROT 70 kt" has 9
      // characters, so half is 28.8. Counting bytes works because the text is plain ASCII.
      const float half = 3.2f * static_cast<float>(text.size());
      // The ring is already in the list at this point, so a couplet whose label finds no room
      // still shows on the map.
      if (place_local_label(labels, {p->x - half, p->y + 13, p->x + half, p->y + 26}))
        shapes.push_back(TextShape{p->x, p->y + 13, text, c, 11, TextAnchor::CentreTop});
    }
  }
  return shapes;
}

}  // namespace gustline
