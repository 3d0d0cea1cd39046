#pragma once
// The current volume of a radar that is no WSR-88D: a Terminal Doppler
// Weather Radar of the US network (its six tilts as Level III products of
// the public bucket) or a radar of the German weather service (its ten
// sweep files). Blocks (run it on the runtime); answers once on the
// radar-data channel with Volume, Unchanged or LoadFailed, then asks for a
// repaint.

#include <cstddef>
#include <optional>
#include <string>

#include "app/tasks/radar_messages.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"

namespace gustline {

// `previous_key`: the volume id the pane shows (none on a reload); a volume
// with the same id is answered Unchanged. `clock` gives today's TDWR listing.
void run_other_radar_task(const RadarReply& reply, std::string site, std::optional<std::string> previous_key,
                          const base::HttpClient& client, std::size_t pane, bool is_dwd,
                          const base::Clock& clock = base::clock());

}  // namespace gustline
