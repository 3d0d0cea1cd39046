#pragma once
// The one writer of the record for the station cards: opening one on a
// click, the nearest camera for each card (a stream before a still, within
// 25 km) and its start, the stills and stream frames made pictures, and the
// cards the user closed.

#include <optional>
#include <span>
#include <string>

#include "app/ui/station_cards/station_cards_body.hpp"

namespace gustline {

struct AppFeeds;
struct AppServices;
struct AppUi;

// The nearest camera within 25 km (great circle, Earth diameter 12 742 km)
// among those with a stream (`with_stream`) or those without; the earlier
// on a tie. None for an empty list.
const dezova::TrafficCamera* nearest_webcam_within_25km(std::span<const dezova::TrafficCamera> cameras, double lat,
                                                        double lon, bool with_stream);

// Opens the card of a station, or opens again the one it has; then cameras
// are attached.
void open_station_card(AppUi& app, AppFeeds& feeds, AppServices& services, const dezova::StationObs& station);

// For every card without a camera: the nearest stream camera, else the
// nearest still-only one; a stream starts its player, a still its fetch
// (one per address). Cards left without one are tried again later.
void attach_nearest_cameras(AppUi& app, AppFeeds& feeds, AppServices& services);

// Fetches a still in the background; it arrives on the cards' still channel
// (made on first use).
void start_camera_still_fetch(AppFeeds& feeds, AppServices& services, const std::string& url);

// Arrived stills become one picture per address, held by every card of that
// address (none matching: released at once); new stream frames the card's
// own picture. True while any card plays a stream.
bool station_card_pictures(AppFeeds& feeds, AppServices& services);

// Each frame while a card is open: cameras attached, pictures taken, and
// the next frame asked within 33 ms while a stream plays (true then).
bool take_station_card_pictures(AppUi& app, AppFeeds& feeds, AppServices& services);

// The cards the user closed are closed; every closed card is dropped, and
// with it its player and its hold on the picture.
void apply_station_cards_outcome(AppFeeds& feeds, const StationCardsOutcome& outcome);

}  // namespace gustline
