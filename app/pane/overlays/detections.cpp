#include "app/pane/overlays/detections.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/core.h>

#include "app/pane/pane_scan.hpp"
#include "app/pane/pane_utils.hpp"
#include "app/pane/sweep_sampling.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::uint8_t kDetectRef = 0, kDetectVel = 1, kDetectZdr = 3, kDetectCc = 6;

void detection_hash_bytes(std::uint64_t& h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
}

SharedSweep detection_image(PaneScan& entry, std::uint8_t moment, bool dealias, dezova::DealiasReferences* refs) {
  if (moment >= entry.moments.size() || !entry.moments[moment] || entry.tilt_count == 0) return nullptr;
  auto image = pane_sweep_image(entry, moment, 0, dealias, dealias ? refs : nullptr);
  return image ? *image : nullptr;
}

ShapeColour detection_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {r, g, b, 255};
}

}  // namespace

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
  if (!in.pane || !in.active) return out;
  const Pane& pane = *in.pane;
  PaneScan* entry = pane.scan.get();
  const std::uint64_t tuning = detector_tuning_hash(in.tuning);

  if (in.needs.tds) {
    const DetectionKey key = detection_cache_key(pane, in.index, std::nullopt);
    if (!slots.tds || slots.tds->first != key) {
      std::vector<dezova::TdsCluster> found;
      if (entry) {
        const SharedSweep ref = detection_image(*entry, kDetectRef, false, nullptr);
        const SharedSweep cc = detection_image(*entry, kDetectCc, false, nullptr);
        if (ref && cc) found = dezova::detect_tds(*ref, *cc);
      }
      slots.tds.emplace(key, std::move(found));
      out.tds_new = true;
    }
    out.tds = slots.tds->second;
  }
  if (in.needs.tbss) {
    const DetectionKey key = detection_cache_key(pane, in.index, tuning);
    if (!slots.tbss || slots.tbss->first != key) {
      std::vector<dezova::HailSpike> found;
      if (entry) {
        const SharedSweep ref = detection_image(*entry, kDetectRef, false, nullptr);
        const SharedSweep cc = detection_image(*entry, kDetectCc, false, nullptr);
        if (ref && cc) found = dezova::detect_tbss(*ref, *cc, in.tuning.tbss_core_dbz);
      }
      slots.tbss.emplace(key, std::move(found));
    }
    out.tbss = slots.tbss->second;
  }
  if (in.needs.couplets) {
    const DetectionKey key = detection_cache_key(pane, in.index, std::nullopt);
    if (!slots.couplets || slots.couplets->first != key) {
      std::vector<dezova::RotationCouplet> found;
      if (entry) {
        if (const SharedSweep vel = detection_image(*entry, kDetectVel, true, in.references))
          found = dezova::detect_rotation_couplets(*vel);
      }
      slots.couplets.emplace(key, std::move(found));
      out.couplets_new = true;
    }
    out.couplets = slots.couplets->second;
  }
  if (in.needs.zdr) {
    const bool known = pane.site && in.freezing_level && in.freezing_level->site == *pane.site;
    if (!known) {
      out.wants_freezing_level = pane.site.has_value();
    } else {
      const DetectionKey key = detection_cache_key(pane, in.index, tuning);
      if (!slots.zdr || slots.zdr->first != key) {
        ZdrResult result;
        if (entry) {
          const dezova::RadarSite* site = dezova::find_radar_site(*pane.site);
          const double elevation_m = site ? site->elevation : 0;
          const auto zdr = collect_moment_sweeps(*entry, kDetectZdr);
          const auto ref = collect_moment_sweeps(*entry, kDetectRef);
          const auto cc = collect_moment_sweeps(*entry, kDetectCc);
          const double level_km = in.freezing_level->height_m / 1000.0 - elevation_m / 1000.0;
          result.columns =
              dezova::detect_zdr_columns(zdr, ref, level_km, in.tuning.zdr_min_db, in.tuning.zdr_min_depth_km);
          const auto ref_mid = sweeps_between_2_and_10_degrees(ref);
          const auto cc_mid = sweeps_between_2_and_10_degrees(cc);
          if (const auto band = dezova::find_bright_band_height(cc_mid, ref_mid)) result.bright_band_km = band->height_km;
        }
        slots.zdr.emplace(key, std::move(result));
      }
      out.zdr = slots.zdr->second;
    }
  }
  return out;
}

ShapeList detection_marker_shapes(const Pane& pane, const PaneRect& rect, bool active,
                                  const DetectionLayers& layers, const PaneDetections& found) {
  ShapeList shapes;
  if (!active) return shapes;
  const auto at = [&](double lon, double lat) -> std::optional<ScreenPoint> {
    const ScreenPoint p = project_to_screen(pane, rect, lon, std::clamp(lat, -85.05112878, 85.05112878));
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
      const ShapeColour soft = premultiplied(240, 40, 210, 60);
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
      head.vertices = {{x, y - 12, 0, 0, c}, {x - 4, y - 7, 0, 0, c}, {x + 4, y - 7, 0, 0, c}};
      head.indices = {0, 1, 2};
      shapes.push_back(std::move(head));
      shapes.push_back(
          TextShape{x + 6, y, fmt::format("ZDR +{:.1f} km", d.depth_km), c, 11, TextAnchor::LeftMiddle});
    }
    if (found.zdr.bright_band_km)
      shapes.push_back(TextShape{rect.min_x + 8, rect.max_y - 8,
                                 fmt::format("melting layer ~{:.1f} km (bright band)", *found.zdr.bright_band_km),
                                 detection_rgb(160, 200, 230), 12, TextAnchor::LeftBottom});
  }
  if (layers.couplets) {
    for (const auto& d : found.couplets) {
      const auto p = at(d.lon, d.lat);
      if (!p) continue;
      const bool strong = d.vrot >= 36.0f;
      const ShapeColour c = strong ? detection_rgb(240, 60, 60) : detection_rgb(245, 160, 50);
      shapes.push_back(CircleShape{p->x, p->y, 11, c, 2});
      if (strong) shapes.push_back(CircleShape{p->x, p->y, 3.5f, c, 0});
      shapes.push_back(TextShape{p->x, p->y + 13, fmt::format("ROT {:.0f} kt", d.vrot * 1.943844),
                                 c, 11, TextAnchor::CentreTop});
    }
  }
  return shapes;
}

}  // namespace gustline
