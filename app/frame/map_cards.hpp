#pragma once
// What a click on a map feed opens: the clickable points of the record's
// feeds in list order, and the click's outcome carried out (a station card,
// a peer's video link, a webcam or damage-survey card), the pictures of
// those cards taken from their channel, and the station cards drawn.

#include "app/actions/action_host.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/ui/station_cards/station_cards_body.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;
struct AppShare;
struct AppUi;

// The peers, storm reports, webcams, stations and survey points the pane
// draws, in the record's order, and the tracked storm cells when pane
// `pane` can pick them.
MapClickLayers map_click_layers(const AppMapState& map, const AppFeeds& feeds, const AppShare& share,
                                std::size_t pane);

// A webcam's or survey's card in the details popup beside `click`; the
// picture is asked for once per key and run (a known key fetches nothing).
void open_webcam_card(AppUi& app, AppFeeds& feeds, AppServices& services, const dezova::WebcamSite& camera,
                      ScreenPoint click);
void open_survey_card(AppUi& app, AppFeeds& feeds, AppServices& services, const dezova::DamagePoint& survey,
                      ScreenPoint click);

// Carries out a click's outcome on the lists `layers` was made from.
void apply_map_click(AppUi& app, AppFeeds& feeds, AppShare& share, AppServices& services,
                     const MapClickResult& result, ScreenPoint click, ActionHost& host);

// The arrived pictures of the cards, each a "pficon:<key>" picture, and
// the reasons of those that failed.
void take_card_pictures(AppFeeds& feeds, AppServices& services);

}  // namespace gustline
