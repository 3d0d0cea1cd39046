#pragma once
// How long a user waits for a radar they chose: from the site chosen to its
// first sweep painted in the window, told once per choice in the log beside
// the volume's own download and decode lines (written where it is fetched),
// so the wait can be set against what it cannot beat.

#include <cstdint>
#include <string_view>

namespace gustline {

// A pane was pointed at `site` with its data request `generation`.
void note_site_chosen(std::string_view site, std::uint64_t generation);
// The frame hands the map a sweep image of `site` for the request
// `generation`: the first one after the choice is the one told.
void note_sweep_to_map(std::string_view site, std::uint64_t generation);
// After the frame was painted: logs "radar: SITE chosen, first sweep on
// screen after N ms" for each choice whose first sweep this frame drew.
void tell_first_sweeps_drawn();

}  // namespace gustline
