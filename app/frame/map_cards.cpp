/*
 * Turns the feeds into clickable points, opens the card for the point that was hit and collects
 * the cards' pictures. map_click_layers and apply_map_click are tied together by position: an
 * index found in a layer is used on the feed list that layer was copied from. Opening a webcam or
 * survey card may spawn a fetch, whose reply comes back over picture_results. take_card_pictures
 * drains that channel on a later call and files each result under the picture's key, as a texture
 * or a failure.
 */
#include "app/frame/map_cards.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "app/actions/camera_links.hpp"
#include "app/pane/card_details.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/share_state.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/station_cards/station_cards_apply.hpp"
#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"

namespace gustline {

namespace {

// Sources without a case of their own are shown as Metar.
StationSource map_cards_source(dezova::StationSource s) {
  switch (s) {
    case dezova::StationSource::Tempest:
      return StationSource::Tempest;
    case dezova::StationSource::PersonalWeatherStation:
      return StationSource::WeatherUnderground;
    case dezova::StationSource::Mesonet:
      return StationSource::Mesonet;
    default:
      return StationSource::Metar;
  }
}

// Archived reports are used only when an archive key is set and its entry is already held; until
// then the current reports stand in. The reference points into the feed stores, so use it before
// they change.
const std::vector<dezova::StormReport>& map_cards_reports(const AppFeeds& feeds) {
  const auto& f = feeds.feeds;
  const std::vector<dezova::StormReport>* archived =
      f.storm_reports_pending ? f.archived_storm_reports.peek(*f.storm_reports_pending) : nullptr;
  return archived ? *archived : f.storm_reports.current();
}

// Shows the card and asks for its picture unless the key was asked for.
void map_cards_show(AppUi& app, AppFeeds& feeds, AppServices& services, FeatureDetail detail,
                    ScreenPoint click, std::function<void(ImageReply)> fetch) {
  // The storm cell and warning cards are closed first, so this card replaces them.
  app.ui->storm_cells_window->card.reset();
  app.ui->active_warnings->at_point.reset();
  // Copied now because detail is moved from on the next line.
  const std::optional<std::string> key = detail.image_key;
  app.ui->feature_details->card = std::move(detail);
  app.ui->popover_anchor = std::array<float, 2>{click.x, click.y};
  // insert reports false for a key already in the set, so reopening a card starts no second fetch.
  // A card without a key stops here too.
  if (!key || !feeds.feeds.pictures_asked.insert(*key).second) return;
  if (!services.runtime || !services.http_client) return;
  // The fetch closures own copies of their key and URL, so the task doesn't depend on feed records
  // that may be replaced while it runs.
  services.runtime->spawn([fetch = std::move(fetch), reply = ImageReply{feeds.feeds.picture_results,
                                                                        services.repaint}] { fetch(reply); });
}

}  // namespace

// Each list is copied whole and in order; skipping an entry would shift the later indices and make
// apply_map_click open the wrong item.
MapClickLayers map_click_layers(const AppMapState& map, const AppFeeds& feeds, const AppShare& share,
                                std::size_t pane) {
  MapClickLayers layers;
  // The bounds check must come first, as the pane is indexed in the same condition. Otherwise the
  // storm cell list stays empty.
  if (pane < map.panes.size() && cells_pickable(map, feeds, map.panes[pane]))
    for (const auto& c : feeds.feeds.cells.cells) layers.storm_cells.push_back({c.lon, c.lat});
  for (const auto& [id, peer] : share.peers) layers.peers.push_back({{peer.lon, peer.lat}, peer.video_url});
  for (const auto& r : map_cards_reports(feeds)) layers.storm_reports.push_back({r.lon, r.lat});
  for (const auto& w : feeds.feeds.webcams.current()) layers.webcams.push_back({w.lon, w.lat});
  for (const auto& s : feeds.feeds.station_readings.current())
    layers.stations.push_back({{s.lon, s.lat}, map_cards_source(s.source)});
  for (const auto& p : feeds.feeds.damage.current().points) layers.survey_points.push_back({p.lon, p.lat});
  return layers;
}

void open_webcam_card(AppUi& app, AppFeeds& feeds, AppServices& services, const dezova::WebcamSite& camera,
                      ScreenPoint click) {
  FeatureDetail detail = webcam_card_detail(camera);
  const dezova::Webcam* view = webcam_card_view(camera);
  // A camera without a view still gets its card, with id 0 and no URL.
  const std::uint64_t id = view ? view->id : 0;
  const std::optional<std::string> url = view ? view->image_url : std::nullopt;
  // The fallback only fills the closure: without an image key, map_cards_show returns before any
  // fetch.
  const std::string key = detail.image_key.value_or(std::string());
  map_cards_show(app, feeds, services, std::move(detail), click,
                 [client = services.http_client, key, url, id](const ImageReply& reply) {
                   run_webcam_image_task(reply, *client, key, url, id);
                 });
}

void open_survey_card(AppUi& app, AppFeeds& feeds, AppServices& services, const dezova::DamagePoint& survey,
                      ScreenPoint click) {
  FeatureDetail detail = survey_card_detail(survey);
  const std::string key = detail.image_key.value_or(std::string());
  const std::string url = survey.image.value_or(std::string());
  map_cards_show(app, feeds, services, std::move(detail), click,
                 [client = services.http_client, key, url](const ImageReply& reply) {
                   run_survey_photo_task(reply, *client, url, key);
                 });
}

// Every index is checked against the list as it is now, since a feed may have become shorter after
// the layers were built; a stale index does nothing.
void apply_map_click(AppUi& app, AppFeeds& feeds, AppShare& share, AppServices& services,
                     const MapClickResult& result, ScreenPoint click, ActionHost& host) {
  const auto& f = feeds.feeds;
  switch (result.kind) {
    case MapClick::station_card:
      if (const auto& readings = f.station_readings.current(); result.index < readings.size())
        open_station_card(app, feeds, services, readings[result.index]);
      break;
    case MapClick::peer_link: {
      auto it = share.peers.begin();
      // Checked before the advance, because stepping an iterator past the end is undefined.
      if (result.index >= share.peers.size()) break;
      std::advance(it, static_cast<std::ptrdiff_t>(result.index));
      open_camera_link(app, host, it->second.name, it->second.video_url);
      break;
    }
    case MapClick::webcam_card:
      // The card is opened from a copy of the record, which stays valid even if the feed's list
      // changes during the call.
      if (const auto& webcams = f.webcams.current(); result.index < webcams.size())
        open_webcam_card(app, feeds, services, dezova::WebcamSite(webcams[result.index]), click);
      break;
    case MapClick::survey_card:
      if (const auto& points = f.damage.current().points; result.index < points.size())
        open_survey_card(app, feeds, services, dezova::DamagePoint(points[result.index]), click);
      break;
    default:
      break;
  }
}

void take_card_pictures(AppFeeds& feeds, AppServices& services) {
  // Takes everything waiting without blocking, so several pictures can land in one call.
  while (auto picture = feeds.feeds.picture_results->try_recv()) {
    // A key is asked for once a run: its failure stays, in place of the picture.
    if (picture->failure) {
      feeds.feeds.picture_failures[picture->key] = std::move(*picture->failure);
      continue;
    }
    // The message is premultiplied; the toolkit blends straight alpha.
    RgbaImage image = std::move(picture->image);
    // The i + 3 bound leaves out an incomplete pixel at the end of the buffer.
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
      // Alpha 0 can't be divided by, and at 255 both forms are equal.
      const unsigned a = image.pixels[i + 3];
      if (a == 0 || a == 255) continue;
      // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
      // cap catches a colour above its alpha: 200 at 128 would give 398 and becomes 255.
      for (std::size_t c = 0; c < 3; ++c)
        image.pixels[i + c] = static_cast<std::uint8_t>(std::min(255u, (image.pixels[i + c] * 255u + a / 2) / a));
    }
    feeds.feeds.picture_textures[picture->key] = services.ui_textures.load("pficon:" + picture->key, image);
  }
}

}  // namespace gustline
