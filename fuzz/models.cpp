// The GRIB inventories (.idx) of the model runs: the byte ranges a fetch asks for.
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/sounding.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

// Both readers over the same text: the first record of a field the
// application asks for, and every record of the sounding's levels.
int fuzz_idx_inventory(const std::uint8_t* data, std::size_t size) {
  const auto idx = text_of(data, size);
  bool found = false;
  for (const auto& [name, level] :
       {std::pair{"TMP", "2 m above ground"}, std::pair{"PRMSL", "mean sea level"},
        std::pair{"REFC", "entire atmosphere"}}) {
    if (const auto range = dezova::find_idx_byte_range(idx, name, level)) {
      // A range runs forward: its end, when it has one, lies past its start.
      if (range->end && *range->end <= range->start) __builtin_trap();
      found = true;
    }
  }
  const auto fields = dezova::sounding_field_ranges(idx);
  for (const auto& f : fields)
    if (f.end && *f.end <= f.start) __builtin_trap();
  return found || !fields.empty() ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
