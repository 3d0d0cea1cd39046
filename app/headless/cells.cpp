// --headless-cells SITE: the storm-cell table of a site as its Level III
// storm products give it now.

#include <algorithm>
#include <array>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/products/level3/storm_cell_table.hpp"

namespace gustline {

namespace {

// Limits the cells printed in detail; the heading still gives the full count.
constexpr std::size_t kCellBlocks = 16;
constexpr std::string_view kAbsent = "—";
// Indexed by a cell's `origin`, so the order of the names matters.
constexpr std::array<std::string_view, 3> kCellKinds = {"Storm", "Hail", "Meso"};

// The three overloads let the report pass any optional field as it is. A missing value becomes a
// dash, while a measured zero stays visible as 0.0.
std::string value_text(const std::optional<float>& v) {
  return v ? base::fixed_number(*v, 1) : std::string(kAbsent);
}
std::string value_text(const std::optional<std::int32_t>& v) {
  return v ? std::to_string(*v) : std::string(kAbsent);
}
std::string value_text(const std::optional<std::string>& v) {
  return v ? *v : std::string(kAbsent);
}

// Left-aligned in `width` characters (code points, not bytes).
std::string pad_right(std::string text, std::size_t width) {
  // UTF-8 continuation bytes have 10 as their top two bits and are not counted. The dash is three
  // bytes but one character, so at width 3 it gets two spaces; counting bytes would add none. Text
  // already wider is left whole.
  const auto chars = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (chars < width) text.append(width - chars, ' ');
  return text;
}

}  // namespace

base::Status run_headless_cells(const std::string& site) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto loaded = dezova::level3::load_storm_cell_table(frame.client(), site);
    if (!loaded) return base::fail(loaded.error());
    const auto& cells = loaded->cells;
    // Said before the table, so a reader meets the caveat first.
    for (const auto& why : loaded->partial) note_partial("product", why);
    // An empty table is a valid answer: it prints 0 storm cells and the job succeeds.
    report("{}: {} storm cells", site, cells.size());
    for (std::size_t i = 0; i < std::min(cells.size(), kCellBlocks); ++i) {
      const auto& c = cells[i];
      // An origin past the end of the names is shown as Storm instead of reading outside the
      // array.
      const std::string_view kind = c.origin < kCellKinds.size() ? kCellKinds[c.origin] : kCellKinds[0];
      // Arguments must keep the order of the placeholders. Two of them are marks that may be
      // empty: with `base_below` set, a base of 5 prints as <5.0, and the last one flags a partial
      // cell without giving its reasons.
      report(
          "  {} {} {},{}  mvt {}°/{}kt  dBZ {}@{}kft  top {} base {}{}  VIL {}  POH {}/{} hail {}in  TVS {} "
          "meso {}  "
          "err {}/{}{}",
          pad_right(c.storm_id.empty() ? std::string(kAbsent) : c.storm_id, 3), kind,
          base::fixed_number(c.lat, 3), base::fixed_number(c.lon, 3), value_text(c.movement_deg),
          value_text(c.movement_kt), value_text(c.max_dbz), value_text(c.max_dbz_height_kft),
          value_text(c.top_kft), c.base_below ? "<" : "", value_text(c.base_kft), value_text(c.vil),
          value_text(c.poh), value_text(c.posh), value_text(c.hail_in), value_text(c.tvs), value_text(c.meso),
          value_text(c.forecast_error_nm), value_text(c.mean_error_nm), c.partial.empty() ? "" : "  partial");
      for (const auto& p : c.forecast)
        report("        T+{:>2}m  {},{}", p.minutes, base::fixed_number(p.lat, 3),
               base::fixed_number(p.lon, 3));
      // Past positions are summed up as a count, unlike the forecast points, which are listed one
      // by one.
      if (!c.track.empty()) report("        past: {} pts", c.track.size());
    }
    return {};
  });
}

}  // namespace gustline
