/*
 * Maintains the list of watched station cards: adds or reopens them, finds them cameras, gives
 * them pictures and removes closed ones. The per-frame entry attaches cameras first and then
 * collects pictures from two sources, the still channel and the stream players. A still takes a
 * detour: its address is stored on the card, a background task fetches it, and the result is
 * matched to cards by that address when it comes back on the channel.
 */
#include "app/ui/station_cards/station_cards_apply.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/pane/pane_utils.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/tool_window.hpp"

namespace gustline {

// The result points into the caller's span and is good only as long as those cameras stay in
// place.
const dezova::TrafficCamera* nearest_webcam_within_25km(std::span<const dezova::TrafficCamera> cameras, double lat,
                                                        double lon, bool with_stream) {
  const dezova::TrafficCamera* best = nullptr;
  double best_km = 0;
  for (const dezova::TrafficCamera& c : cameras) {
    if (c.stream_url.has_value() != with_stream) continue;
    const double km = haversine_km(lat, lon, c.lat, c.lon);
    // Written as a negation so that a NaN distance is skipped too, which a plain "km > 25.0" would
    // let through. Exactly 25 km still counts.
    if (!(km <= 25.0)) continue;
    if (!best || km < best_km) {
      best = &c;
      best_km = km;
    }
  }
  return best;
}

void open_station_card(AppUi& app, AppFeeds& feeds, AppServices& services,
                       const dezova::StationObs& station) {
  const std::string key = station_reading_key(station);
  auto& cards = feeds.feeds.watched_stations;
  // The key decides whether a station already has a card, so a second click reopens that card and
  // leaves its stored reading as it was.
  const auto it = std::ranges::find(cards, key, &WatchedStation::key);
  if (it != cards.end()) {
    it->open = true;
  } else {
    WatchedStation card;
    card.key = key;
    card.reading = station;
    card.lon = station.lon;
    cards.push_back(std::move(card));
  }
  // Runs after the card is in the list, so a new card can get its camera now and need not wait for
  // the next frame.
  attach_nearest_cameras(app, feeds, services);
}

void attach_nearest_cameras(AppUi& app, AppFeeds& feeds, AppServices& services) {
  const auto& cameras = feeds.feeds.dot_cameras.current();
  if (cameras.empty()) return;
  std::vector<std::string> stills;
  for (WatchedStation& card : feeds.feeds.watched_stations) {
    // A card keeps the camera it has, even if a nearer one is listed later. As this runs on each
    // frame with cards, the test also stops a player from being started over and over.
    if (card.camera_stream || card.camera_still_url) continue;
    const double lat = card.reading.lat, lon = card.reading.lon;
    const dezova::TrafficCamera* camera = nearest_webcam_within_25km(cameras, lat, lon, true);
    // Streams come first whatever the distance: one 20 km away wins over a still 2 km away.
    if (!camera) camera = nearest_webcam_within_25km(cameras, lat, lon, false);
    if (!camera) continue;
    card.camera_name = camera->source;
    card.camera_label = camera->nearby_place.empty() ? camera->location_name
                                                     : camera->location_name + " · " + camera->nearby_place;
    if (camera->stream_url) {
      card.camera_stream.emplace(start_camera_player(*camera->stream_url, app.camera_options));
    } else if (camera->image_url) {
      card.camera_still_url = camera->image_url;
      stills.push_back(*camera->image_url);
    }
  }
  for (const std::string& url : stills) start_camera_still_fetch(feeds, services, url);
}

void start_camera_still_fetch(AppFeeds& feeds, AppServices& services, const std::string& url) {
  auto& channel = feeds.feeds.camera_still_channel;
  if (!channel) channel = base::make_channel<CameraStill>();
  if (!services.runtime || !services.http_client) return;
  services.runtime->spawn(
      [job = CameraStillJob{channel, url, services.http_client, services.repaint}]() mutable {
        fetch_camera_still(std::move(job));
      });
}

bool station_card_pictures(AppFeeds& feeds, AppServices& services) {
  auto& cards = feeds.feeds.watched_stations;
  if (const auto& channel = feeds.feeds.camera_still_channel) {
    // Takes in all the stills waiting by now and goes on as soon as the channel has none.
    while (auto still = channel->try_recv()) {
      // One picture for every card of the address; the cards share it, so
      // closing one leaves the other's picture alive.
      SharedUiTexture picture = services.ui_textures.load("station-still:" + still->url, still->image);
      for (WatchedStation& card : cards)
        if (card.camera_still_url == still->url) card.texture = picture;
    }
  }
  bool streaming = false;
  for (WatchedStation& card : cards) {
    if (!card.camera_stream) continue;
    // Set by having a player and not by a new frame, so repaints are also asked for while the
    // first frame is awaited.
    streaming = true;
    // Without a new frame the card simply keeps the texture it shows.
    if (auto frame = take_new_camera_frame(*card.camera_stream, card.uploaded_frame))
      card.texture = services.ui_textures.load("station-cam:" + card.key, *frame);
  }
  return streaming;
}

bool take_station_card_pictures(AppUi& app, AppFeeds& feeds, AppServices& services) {
  if (feeds.feeds.watched_stations.empty()) return false;
  // Comes before the pictures so that a stream started in this call already counts as streaming
  // below and gets its repaint.
  attach_nearest_cameras(app, feeds, services);
  const bool streaming = station_card_pictures(feeds, services);
  // 0.033 s between frames is about 30 frames a second.
  if (streaming) request_ui_frame_within(0.033);
  return streaming;
}

void apply_station_cards_outcome(AppFeeds& feeds, const StationCardsOutcome& outcome) {
  auto& cards = feeds.feeds.watched_stations;
  for (WatchedStation& card : cards)
    if (std::ranges::find(outcome.closed, card.key) != outcome.closed.end()) card.open = false;
  // Erasing shifts the cards behind, so pointers and references into the list do not survive this
  // call.
  std::erase_if(cards, [](const WatchedStation& c) { return !c.open; });
}

}  // namespace gustline
