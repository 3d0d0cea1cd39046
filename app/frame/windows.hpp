#pragma once
// The frame's windows: each open window is drawn at its phase from its view
// model and answers with its outcome value; after the last window phase the
// one apply step changes the record. The toast phase follows.

#include <optional>

#include "app/state/app.hpp"
#include "app/actions/action_host.hpp"
#include "app/frame/map_tool_step.hpp"
#include "app/frame/notices_phase.hpp"
#include "app/ui/alert_rules/alert_rules_body.hpp"
#include "app/ui/chrome/chrome_body.hpp"
#include "app/ui/climatology/climatology_body.hpp"
#include "app/ui/palette_editor/palette_editor_body.hpp"
#include "app/ui/panel/basemap_picker.hpp"
#include "app/ui/panel/panel_body.hpp"
#include "app/ui/place_windows/place_windows_body.hpp"
#include "app/ui/placefile_manager.hpp"
#include "app/ui/point_windows/point_windows_body.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/verification/verification_body.hpp"
#include "app/ui/warning_cards/warning_cards_body.hpp"
#include "app/ui/windows/feature_details.hpp"
#include "app/ui/windows/video_window.hpp"
#include "app/ui/site_dialog/site_dialog.hpp"
#include "app/ui/station_cards/station_cards_body.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"

namespace gustline {

inline constexpr const char* kPlacefileManagerTitle = "Placefile Manager";

// What the windows of one frame answered (none: the window was not drawn).
struct WindowOutcomes {
  std::optional<PlacefileManagerOutcome> placefile_manager;
  std::optional<FeatureDetailsOutcome> feature_details;
  std::optional<SiteDialogOutcome> site_dialog;
  std::optional<VideoWindowOutcome> video_window;
  std::optional<VerificationOutcome> verification;
  std::optional<ActiveWarningsOutcome> active_warnings;
  std::optional<AlertRulesOutcome> alert_rules;
  std::optional<StationCardsOutcome> station_cards;
  std::optional<StormCellsOutcome> storm_cells;
  std::optional<StormDigestOutcome> storm_digest;
  std::optional<StormFollowOutcome> storm_follow;
  PointWindowsOutcome point_windows;  // each window's part absent while it is shut
  GuideOutcomes guides;  // About, Help, the first-run guide, chips, toasts
  // Drawn over the map area, applied at their own rows after it.
  std::optional<ChromeOutcome> chrome;
  std::optional<MainPanelOutcome> panel;
  std::optional<MapToolStep> map_tool_chip;
  std::optional<BasemapPickerOutcome> basemap_popup;
  std::optional<ZoneNameCardOutcome> zone_name_card;
  std::optional<PlaceWindowsOutcome> place_windows;
  std::optional<ClimatologyOutcome> climatology;
  std::optional<RadarToolsOutcome> radar_tools;
  std::optional<PaletteEditorOutcome> palette_editor;
};

// The rows of the open site dialog, from the active pane's map centre.
std::vector<SiteRow> site_dialog_rows_of(const App& app);
// Phase 34: the site dialog while open; its own state (filter, sort, open) is
// written here, the rest by the apply step.
std::optional<SiteDialogOutcome> site_dialog_phase(App& app);
// The presets toggle first, then one of: no site, the home site (only a site
// the tables know; otherwise an error toast), the picked site. A pane change
// closes the dialog.
void apply_site_dialog_outcome(App& app, const SiteDialogOutcome& outcome, Instant now);

// Phase 35: the Placefile Manager page when open. Like every window phase it
// writes only the window's own state (typed texts, open flag), never the
// rest of the record.
std::optional<PlacefileManagerOutcome> placefile_manager_phase(App& app);
// A spotter the map picked becomes the feature details' content.
void take_picked_spotter(App& app);
// The "Feature Details" popup while the record holds a clicked feature.
std::optional<FeatureDetailsOutcome> feature_details_phase(App& app);
// Closing clears the record; a link goes to the outside opener only when it
// is an http or https address (the feeds and peers that wrote it are not ours).
void apply_feature_details_outcome(App& app, const FeatureDetailsOutcome& outcome, ActionHost& host);
// The video window while the record holds one: the player's newest frame
// becomes its "video" picture (and the next frame is asked for), the page is
// drawn in the side drawer, 480 wide.
std::optional<VideoWindowOutcome> video_window_phase(App& app);
// "Open in browser" hands the address to the outside opener; closing drops
// the window and with it the player and the picture.
void apply_video_window_outcome(App& app, const VideoWindowOutcome& outcome, ActionHost& host);
// After the window phases: every outcome applied, in phase order, at `now`.
void apply_window_outcomes(App& app, const WindowOutcomes& outcomes, ActionHost& host, Instant now);

}  // namespace gustline
