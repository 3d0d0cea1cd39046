#pragma once
// What the column of icon buttons at the top right of the map shows: which
// of layers, background map and alerts is lit, the bell's badge (the alerts
// in view, capped at 99, coloured by their gravest impact level) and the
// mute button's glyph and words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/ui/widgets/drawer_strip_edge.hpp"

namespace gustline {

struct AppAlerts;
struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;
struct AppUi;

// The badge's text: the count capped at 99.
std::string drawer_badge_text(std::uint64_t count);
// The badge's colour by impact level: base, considerable, catastrophic.
ImU32 drawer_badge_colour(std::uint8_t level);

struct DrawerStripBadge {
  std::string text;
  ImU32 colour = 0;
  std::string_view hover;  // empty: none
  bool operator==(const DrawerStripBadge&) const = default;
};

struct DrawerStripView {
  bool layers_selected = false;   // the panel open on its layers tab
  bool basemap_selected = false;  // the map's basemap popup open
  bool alerts_selected = false;   // the panel open on its alerts tab
  ImU32 accent = IM_COL32(77, 163, 255, 255);
  // None while no alert is in view and the warnings feed is current; with a
  // stale feed the count ends in "?" (a lone "?" for none) on grey.
  std::optional<DrawerStripBadge> badge{};
  bool mute = false;                      // alert sounds are muted
  std::string_view mute_text;             // the mute button's tooltip
  bool operator==(const DrawerStripView&) const = default;
};

// What the strip stands over: the panel and its tab, the basemap popup, the
// alerts in the active pane's view and the mute switch.
struct DrawerStripInputs {
  bool panel_open = false;
  bool alerts_tab = false;
  bool basemap_open = false;
  std::uint64_t alerts_in_view = 0;
  std::uint8_t highest_level = 0;
  bool mute = false;
  // The warnings feed failed or hung: its count is what it last gave, or
  // nothing at all while it has never answered.
  bool warnings_stale = false;
  bool warnings_never_answered = false;
  // Its last try came back with an error (not one still hanging).
  bool warnings_failing = false;
};
DrawerStripView build_drawer_strip_view(const DrawerStripInputs& in, ImU32 accent);

// The strip's inputs read off the record.
DrawerStripInputs drawer_strip_inputs(const AppUi& ui, const AppMapState& map, const AppAlerts& alerts,
                                      const AppFeeds& feeds, const AppSettings& settings,
                                      const AppServices& services);
inline DrawerStripView drawer_strip_view(const AppUi& ui, const AppMapState& map, const AppAlerts& alerts,
                                         const AppFeeds& feeds, const AppSettings& settings,
                                         const AppServices& services, ImU32 accent) {
  return build_drawer_strip_view(drawer_strip_inputs(ui, map, alerts, feeds, settings, services), accent);
}

}  // namespace gustline
