#pragma once
// The station cards of a click on a weather station: opening one, the
// nearest camera for each card (a stream before a still, within 25 km), the
// stills and stream frames made pictures, and one window per card.

#include <optional>
#include <span>
#include <string>

#include "app/state/app.hpp"

namespace gustline {

// The nearest camera within 25 km (great circle, Earth diameter 12 742 km)
// among those with a stream (`with_stream`) or those without; the earlier
// on a tie. None for an empty list.
const dezova::TrafficCamera* nearest_webcam_within_25km(std::span<const dezova::TrafficCamera> cameras, double lat,
                                                        double lon, bool with_stream);

// Opens the card of a station, or opens again the one it has; then cameras
// are attached.
void open_station_card(App& app, const dezova::StationObs& station);

// For every card without a camera: the nearest stream camera, else the
// nearest still-only one; a stream starts its player, a still its fetch
// (one per address). Cards left without one are tried again later.
void attach_nearest_cameras(App& app);

// Fetches a still in the background; it arrives on the cards' still channel
// (made on first use).
void start_camera_still_fetch(App& app, const std::string& url);

// Arrived stills become one picture per address, held by every card of that
// address (none matching: released at once); new stream frames the card's
// own picture. True while any card plays a stream.
bool station_card_pictures(App& app);

// Each frame: cameras attached, pictures taken, one window per card,
// closed cards dropped, and the next frame asked within 33 ms while a
// stream plays.
void station_cards_phase(App& app);

}  // namespace gustline
