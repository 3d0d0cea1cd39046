/*
 * Downloads the wind profile text of one radar site and turns its table into levels of rising
 * altitude. The fetch function wraps the load function, which hands the product's text to the
 * parser; the parser needs no network and keeps no state.
 */
#include "dezova/products/level3/wind_profile.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "dezova/products/level3/fetch.hpp"
#include "dezova/products/level3/text_rows.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova::level3 {

std::vector<VwpLevel> read_vwp_levels(std::string_view text) {
  std::vector<VwpLevel> levels;
  for (const std::string_view line : text_lines(text)) {
    // ALT U V W DIR SPD RMS DIV SRNG ELEV.
    const auto t = split_whitespace_tokens(line);
    if (t.size() < 10) continue;
    const auto alt = read_number(t[0]), u = read_number(t[1]), v = read_number(t[2]);
    const auto dir = read_number(t[4]), spd = read_number(t[5]);
    // A heading of ten words gets past the count and drops out here, as ALT is no number.
    if (!alt || !u || !v || !dir || !spd) continue;
    const float rms = read_number(t[6]).value_or(std::numeric_limits<float>::quiet_NaN());
    levels.push_back({*alt * 0.1f, *u, *v, *dir, *spd, rms});
  }
  // Stable, so rows of one altitude keep the text's order and the first of them survives the loop
  // below.
  std::stable_sort(levels.begin(), levels.end(), [](const VwpLevel& a, const VwpLevel& b) {
    return std::strong_order(a.alt_kft, b.alt_kft) < 0;
  });
  std::vector<VwpLevel> kept;
  for (const auto& level : levels)
    if (kept.empty() || !(std::fabs(level.alt_kft - kept.back().alt_kft) < 0.01f)) kept.push_back(level);
  return kept;
}

base::Result<std::vector<VwpLevel>> load_level3_vwp(const base::HttpClient& client, std::string_view site) {
  const auto product = fetch_text_server_level3_product(client, level3_site_code(site), "48vwp");
  if (!product) return base::fail(product.error());
  // A product without tabular text gives an empty list, not an error.
  return read_vwp_levels(product->tabular_text.value_or(""));
}

std::vector<VwpLevel> fetch_level3_vwp(const base::HttpClient& client, std::string_view site) {
  return load_level3_vwp(client, site).value_or(std::vector<VwpLevel>{});
}

}  // namespace dezova::level3
