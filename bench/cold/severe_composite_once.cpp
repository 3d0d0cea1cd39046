// One severe-parameter grid in a fresh process, so that /usr/bin/time -v
// gives the peak memory of that path alone:
//   whole    every ingredient over the full HRRR domain (1799 x 1059) in memory, then combined
//   rows     the full domain with its ingredients made a block of rows at a time
//   thinned  the grid the application fetches: each ingredient thinned to 600 cells a side
// Prints the valid cells and the peak resident set in MiB.

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/severe_composite_columns.hpp"
#include "dezova/feeds/models/hrrr.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: severe_composite_once PARAM(0-7) whole|rows|thinned\n");
    return 2;
  }
  const auto p = static_cast<dezova::SevereParam>(std::atoi(argv[1]));
  const std::string_view mode = argv[2];
  base::Result<dezova::ModelGrid> out = base::fail("unknown mode");
  if (mode == "whole") {
    out = dezova::combine_severe_ingredients(p, dezova::RegionalModel::Hrrr,
                                             severe_bench::ingredient_grids(p), {});
  } else if (mode == "rows") {
    out = dezova::combine_severe_ingredient_rows(
        p, severe_bench::domain_shape(severe_bench::kNx, severe_bench::kNy),
        dezova::severe_block_rows(p, severe_bench::kNx), severe_bench::ingredient_rows(p, severe_bench::kNx),
        {});
  } else if (mode == "thinned") {
    // As the field-set fetch does: each ingredient whole over the domain,
    // thinned to every third cell (600 x 353) before the next is made.
    std::vector<dezova::ModelGrid> thinned;
    const auto specs = dezova::severe_ingredients(p);
    const auto pressures = severe_bench::ingredient_pressures(p);
    for (std::size_t k = 0; k < specs.size(); ++k) {
      thinned.push_back(dezova::thin_model_grid(
          severe_bench::ingredient_grid(specs[k], pressures[k], severe_bench::kNx, severe_bench::kNy), 600));
    }
    out = dezova::combine_severe_ingredients(p, dezova::RegionalModel::Hrrr, thinned, {});
  }
  if (!out) {
    std::fprintf(stderr, "%s\n", out.error().c_str());
    return 1;
  }
  std::size_t valid = 0;
  for (const float v : out->values) valid += std::isfinite(v) ? 1 : 0;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s %s valid_cells %zu peak_rss_MiB %.1f\n", std::string(dezova::severe_param_name(p)).c_str(),
              argv[2], valid, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
