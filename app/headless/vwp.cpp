// --headless-vwp SITE: the VAD wind profile of the site's latest wind
// profile product, lowest level first.

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/products/level3/wind_profile.hpp"

namespace gustline {

namespace {

std::string right(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// fixed_number writes a NaN as "NaN".
std::string vwp_one_decimal(float v) {
  return base::fixed_number(v, 1);
}

}  // namespace

base::Status run_headless_vwp(const std::string& site) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto loaded = dezova::level3::load_level3_vwp(frame.client(), site);
    if (!loaded) return base::fail(loaded.error());
    const auto& levels = *loaded;
    report("{}: {} VAD levels", site, levels.size());
    for (const auto& l : levels)
      report("  {} kft  {}° {} kt   u {} v {} m/s  rms {}", right(vwp_one_decimal(l.alt_kft), 5),
             right(base::plain_number(l.dir), 3), right(base::plain_number(l.spd), 3),
             right(vwp_one_decimal(l.u), 6), right(vwp_one_decimal(l.v), 6), vwp_one_decimal(l.rms));
    return {};
  });
}

}  // namespace gustline
