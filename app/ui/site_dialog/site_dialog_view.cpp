/*
 * Builds the radar site table's rows from the built-in site tables, the open dialog's state and
 * the active pane's map centre. One function gathers these inputs from the app, and the other
 * filters, measures and sorts with nothing but its arguments. No list is kept between calls, so a
 * new filter, order or map centre shows in the next one built.
 */
#include "app/ui/site_dialog/site_dialog_view.hpp"

#include <algorithm>
#include <compare>
#include <span>

#include <fmt/core.h>

#include "app/pane/camera.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "base/ascii.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
std::vector<SiteRow> site_dialog_rows(std::string_view filter, std::uint8_t sort_key, bool descending,
                                      double centre_lon, double centre_lat,
                                      const std::vector<std::string>& presets) {
  const std::string query = base::ascii_uppercase(filter);
  std::vector<SiteRow> rows;
  const auto walk = [&](std::span<const dezova::RadarSite> table, std::string_view network) {
    for (const auto& s : table) {
      // The three fields are searched one by one for the query as a substring, so "ok" finds the
      // state OK as well as a city with those letters inside, but a query cannot span two fields.
      if (!query.empty() && base::ascii_uppercase(s.id).find(query) == std::string::npos &&
          base::ascii_uppercase(s.name).find(query) == std::string::npos &&
          base::ascii_uppercase(s.state).find(query) == std::string::npos)
        continue;
      SiteRow row;
      row.id = std::string(s.id);
      row.city = std::string(s.name);
      row.state = std::string(s.state);
      row.network = network;
      // The clamped haversine: rounding near the antipode never gives NaN.
      row.distance_km = static_cast<float>(dezova::great_circle_km(centre_lon, centre_lat, s.lon, s.lat, 12742.0));
      row.preset = std::ranges::find(presets, row.id) != presets.end();
      rows.push_back(std::move(row));
    }
  };
  walk(dezova::nexrad_sites(), "WSR-88D");
  walk(dezova::tdwr_sites(), "TDWR");
  walk(dezova::dwd_sites(), "DWD");
  // A byte outside the enum's values is harmless here: it falls to the default and sorts by
  // distance.
  switch (static_cast<SiteSortKey>(sort_key)) {
    case SiteSortKey::Id:
      std::ranges::stable_sort(rows, {}, &SiteRow::id);
      break;
    case SiteSortKey::City:
      std::ranges::stable_sort(rows, {}, &SiteRow::city);
      break;
    case SiteSortKey::State:
      std::ranges::stable_sort(rows, {}, &SiteRow::state);
      break;
    default:
      // strong_order puts all floats in one total order, so the comparison meets the sort's
      // requirements whatever the values.
      std::ranges::stable_sort(rows, [](const SiteRow& a, const SiteRow& b) {
        return std::strong_order(a.distance_km, b.distance_km) < 0;
      });
      break;
  }
  // Ties turn round too: two sites of one state listed A, B when ascending come out B, A.
  if (descending) std::ranges::reverse(rows);
  return rows;
}

std::vector<SiteRow> site_dialog_rows_of(const AppUi& app, const AppMapState& map,
                                         const AppSettings& settings) {
  // The view's centre: the middle of an empty rectangle at the origin.
  const LonLatPoint centre = screen_to_lonlat(map.panes.at(map.active_pane), PaneRect{}, 0, 0);
  // Needs an open dialog, as the optional is read unchecked; SiteDialogUnit::draw tests it before
  // calling.
  const SiteDialogState& d = *app.ui->site_dialog;
  return site_dialog_rows(d.filter, d.sort_key, d.reverse, centre.lon, centre.lat, settings.settings.presets);
}

std::string site_sort_label(std::string_view label, SiteSortKey key, const SiteDialogState& dialog) {
  if (dialog.sort_key != static_cast<std::uint8_t>(key)) return std::string(label);
  return fmt::format("{} {}", label, dialog.reverse ? "▼" : "▲");
}

}  // namespace gustline
