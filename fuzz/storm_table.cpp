// The storm-cell table joined from Level III products.
#include <vector>

#include "dezova/products/level3/storm_cell_table.hpp"
#include "fuzz/entries.hpp"
#include "nexrad-level3/product.hpp"

namespace gustline::fuzz {

// Up to four products (tracking, structure, hail, mesocyclone), joined like
// the storm-cell table joins the real ones. A product that does not parse is
// missing, as when its fetch fails.
int fuzz_level3_storm_table(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  std::vector<nexrad_level3::Level3Result> products;
  while (products.size() < 4) {
    const auto part = next_part(rest);
    if (!part) break;
    products.push_back(nexrad_level3::parse_level3_product(*part));
  }
  const nexrad_level3::Level3Product* p[4] = {};
  bool any = false;
  for (std::size_t i = 0; i < products.size(); ++i) {
    if (products[i]) {
      p[i] = &*products[i];
      any = true;
    }
  }
  [[maybe_unused]] const auto cells = dezova::level3::build_storm_cells(p[0], p[1], p[2], p[3]);
  return any ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
