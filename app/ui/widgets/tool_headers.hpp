#pragma once
// The header row of the wind profile: its caption, the number of levels and
// the switch between the hodograph and the time-height chart, in one row of
// the current window (the point forecast's is beside its window in
// app/ui/point_windows/forecast_header).

#include <cstdint>
#include <optional>
#include <string>

namespace gustline {

// The wind profile's two presentations, as the header's switch stores them.
inline constexpr std::uint8_t kWindProfileHodograph = 0;
inline constexpr std::uint8_t kWindProfileTimeHeight = 1;

// The caption (or "—"), "{} levels", and the two selectable labels bound
// to `presentation`; a click on one selects it.
void show_wind_profile_header(const std::optional<std::string>& caption, std::size_t levels,
                              std::uint8_t& presentation);

}  // namespace gustline
