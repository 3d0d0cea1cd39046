#pragma once
// What the radar site dialog lists: every built-in radar (WSR-88D, then
// TDWR, then DWD, each in table order) whose identifier, city or state holds
// the filter, with its network, its distance from the map centre and whether
// it is one of the user's preset sites, sorted stably by the chosen column.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/site_dialog/site_dialog_state.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

enum class SiteSortKey : std::uint8_t { Id = 0, City = 1, State = 2, Distance = 3 };

struct SiteRow {
  std::string id, city, state;
  std::string_view network;  // "WSR-88D", "TDWR" or "DWD"
  float distance_km = 0;
  bool preset = false;
  bool operator==(const SiteRow&) const = default;
};

// `filter` is compared with ASCII letters in capitals on both sides; an empty
// one lists every site. Descending reverses the sorted list whole.
std::vector<SiteRow> site_dialog_rows(std::string_view filter, std::uint8_t sort_key, bool descending,
                                      double centre_lon, double centre_lat,
                                      const std::vector<std::string>& presets);

// The rows of the open dialog, from the active pane's map centre.
std::vector<SiteRow> site_dialog_rows_of(const AppUi& ui, const AppMapState& map,
                                         const AppSettings& settings);

// A sort button's text: the label, and for the current column an arrow.
std::string site_sort_label(std::string_view label, SiteSortKey key, const SiteDialogState& dialog);

}  // namespace gustline
