#pragma once
// The GOES time bar above the scrubber: which satellite frame the imagery
// shows — the newest, one picked by hand, or the one on the radar's clock
// ("⟲ radar time"). The view model works out the frame and the enabled
// buttons; the body answers with the button pressed; the apply step edits the
// satellite state's pick and follow flag, which the map area reads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/pane/satellite_time.hpp"

namespace date {
class time_zone;
}

namespace gustline {

struct GoesBarView {
  std::size_t index = 0;  // the frame shown
  bool follows_radar = false;
  bool previous = false, next = false, latest = false;  // enabled
  std::string time_label{};
};

// Without frames: none (the bar is not drawn). `radar_target` is the frame
// the radar's time matched, when the imagery follows it.
std::optional<GoesBarView> goes_bar_view(const SatelliteTimeState& state, std::optional<base::UtcTime> radar_target,
                                         const date::time_zone* zone);

enum class GoesBarClick : std::uint8_t { None, RadarTime, Previous, Next, Latest };

GoesBarClick goes_time_bar(const GoesBarView& view);
void apply_goes_bar_click(SatelliteTimeState& state, const GoesBarView& view, GoesBarClick click);

}  // namespace gustline
