#include "fuzz/entries.hpp"

#include <array>

namespace gustline::fuzz {

std::span<const Target> targets() {
  static constexpr std::array kTargets{
      Target{"level2_volume", fuzz_level2_volume},
      Target{"level2_chunks", fuzz_level2_chunks},
      Target{"level3_product", fuzz_level3_product},
      Target{"level3_storm_table", fuzz_level3_storm_table},
      Target{"grib", fuzz_grib},
      Target{"hdf5", fuzz_hdf5},
      Target{"odim", fuzz_odim},
      Target{"settings_text", fuzz_settings_text},
      Target{"geojson", fuzz_geojson},
      Target{"color_table", fuzz_color_table},
      Target{"json_reader", fuzz_json_reader},
  };
  return kTargets;
}

std::optional<std::span<const std::uint8_t>> next_part(std::span<const std::uint8_t>& rest) {
  if (rest.size() < 4) return std::nullopt;
  const std::uint64_t n = (std::uint64_t{rest[0]} << 24) | (std::uint64_t{rest[1]} << 16) |
                          (std::uint64_t{rest[2]} << 8) | rest[3];
  rest = rest.subspan(4);
  const std::size_t take = n < rest.size() ? static_cast<std::size_t>(n) : rest.size();
  const auto part = rest.first(take);
  rest = rest.subspan(take);
  return part;
}

}  // namespace gustline::fuzz
