#include "app/pane/overlays/cursor_readout.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "app/pane/overlays/display_units.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/pane/partial_mark.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/radar_layer.hpp"
#include "dezova/analysis/sweep_sample.hpp"

namespace gustline {
namespace {

constexpr double kReadoutEffectiveEarthKm = 8494.666666666666;
constexpr std::uint8_t readout_moment(dezova::Moment m) {
  return static_cast<std::uint8_t>(dezova::moment_index(m));
}
constexpr std::uint8_t kReadoutReflectivity = readout_moment(dezova::Moment::Reflectivity),
                       kReadoutKdp = readout_moment(dezova::Moment::SpecificDifferentialPhase),
                       kReadoutCorrelation = readout_moment(dezova::Moment::CorrelationCoefficient);

// "partial volume: <reason>", the reason cut at a tooltip's width.
std::string readout_partial_line(const radar_archive::RadarScan& scan) {
  constexpr std::size_t kMostReasonChars = 90;
  std::string reason = scan.warning.empty() ? std::string("part of it could not be read") : scan.warning;
  if (reason.size() > kMostReasonChars) {
    std::size_t cut = kMostReasonChars - 1;
    while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;  // a whole character
    reason = reason.substr(0, cut) + "…";
  }
  return "partial volume: " + reason;
}

}  // namespace

std::optional<std::string> build_cursor_readout(const CursorReadoutInput& in) {
  // Checked first: the sweep images below are built only for a readout
  // that will be shown.
  if (!in.pane || !in.inspect_tool || !in.pane->radar_on || !in.hovered || !in.pointer || !in.pointer_in_window)
    return std::nullopt;
  if (!in.rect.contains(in.pointer->x, in.pointer->y) || !in.pane->scan) return std::nullopt;
  PaneScan& entry = *in.pane->scan;
  const LonLatPoint at = screen_to_lonlat(*in.pane, in.rect, in.pointer->x, in.pointer->y);

  const std::uint8_t current = readout_moment(in.pane->product);
  std::vector<std::uint8_t> order{current};
  for (std::uint8_t m = 0; m < dezova::kMomentCount; ++m)
    if (m != current) order.push_back(m);

  struct Sampled {
    std::uint8_t moment;
    dezova::SweepSample sample;
    float elevation_deg;
  };
  std::vector<Sampled> sampled;
  for (const std::uint8_t m : order) {
    if (m >= entry.moments.size() || !entry.moments[m]) continue;
    const bool dealias = radar_moment_dealiased(in.pane->site, m, in.dealias_velocity);
    SharedSweep image;
    if (in.builds) {
      image = pane_sweep_ready(entry, m, in.pane->tilt, dealias, *in.builds).value_or(nullptr);
    } else if (auto built = pane_sweep_image(entry, m, in.pane->tilt, dealias, dealias ? in.references : nullptr)) {
      image = *built;
    }
    if (!image) continue;
    if (auto sample = dezova::sample_sweep_image(*image, at.lon, at.lat))
      sampled.push_back({m, *sample, image->elevation_deg});
  }
  // KDP derived from differential phase runs to its range ends in noise: where
  // neither reflectivity nor correlation holds a value there is no weather to
  // have a KDP, so it reads as no value.
  bool weather_moment_in_scan = false, weather_here = false;
  for (const std::uint8_t m : {kReadoutReflectivity, kReadoutCorrelation}) {
    weather_moment_in_scan = weather_moment_in_scan || (m < entry.moments.size() && entry.moments[m]);
    for (const Sampled& s : sampled)
      if (s.moment == m && s.sample.value) weather_here = true;
  }
  const bool kdp_void = weather_moment_in_scan && !weather_here;

  std::optional<std::string> location;
  std::vector<std::string> lines;
  for (const Sampled& s : sampled) {
    const std::uint8_t m = s.moment;
    const dezova::SweepSample* sample = &s.sample;
    if (!location) {
      const double r = sample->range_km, re = kReadoutEffectiveEarthKm;
      const double elev = static_cast<double>(s.elevation_deg) * M_PI / 180.0;
      const double beam_km = std::sqrt(r * r + re * re + 2 * r * re * std::sin(elev)) - re;
      location = fmt::format("{:.0f}° at {} · beam {}", sample->azimuth_deg, screen_distance_text(r, in.units),
                             screen_height_text(beam_km, in.units));
    }
    std::string value;
    if (m == kReadoutKdp && kdp_void)
      value = "—";
    else if (sample->value) {
      // In the legend's unit, so the readout and the colour bar agree.
      const LegendUnit unit = legend_unit(dezova::moment_or_last(m), in.units);
      value = m == kReadoutCorrelation ? fmt::format("{:.3f}", *sample->value)
                                       : fmt::format("{:.1f} {}", *sample->value * unit.scale, unit.text);
    }
    else
      value = sample->range_folded ? "range folded" : "—";
    lines.push_back(fmt::format("{}{:<4}{}", m == current ? "▸ " : "  ", dezova::kMomentLabels[m], value));
  }
  if (!location) return std::nullopt;
  std::string text = *location;
  text += "\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\n";
    text += lines[i];
  }
  // A value read from a volume that lost records may stand beside a gap, or
  // be missing at the point: the reader should know before trusting it.
  if (partial_scan_mark(entry.scan.get())) text += "\n" + readout_partial_line(*entry.scan);
  return text;
}

}  // namespace gustline
