#pragma once
// What a station card shows: the nearest camera's picture (or its state),
// the station's source, place and clock, temperature, wind with a compass
// and the peak gusts of six windows, the electric field, and sparklines of
// the samples collected while the card is open; worked out without a window.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/settings/enums.hpp"
#include "app/state/feed_stores.hpp"
#include "app/ui/widgets/card_picture.hpp"

namespace date {
class time_zone;
}

namespace gustline {

// The points of the card's sparkline in a box, or "collecting…" for fewer
// than two values; the range label "min – max" with the decimals of the
// larger magnitude (0 from 10, 1 from 1, else 3).
struct StationSparklineLayout {
  std::vector<ImVec2> points;
  bool collecting = true;
  std::string range_label;
};
StationSparklineLayout station_sparkline_layout(std::span<const float> values, float left, float top, float right,
                                                float bottom);

// The six peak-gust cells (10 s, 30 s, 60 s, 5 min, 12 h, 24 h): the largest
// gust (else wind) of the samples within the window before the newest, "—"
// while the history spans less than the window.
std::array<std::string, 6> station_gust_cells(const std::deque<StationSample>& history);

// "updated 299s ago" below 300 s (green), else "updated 5 min ago" (amber).
struct StationAge {
  std::string text;
  bool fresh = true;
};
StationAge station_observation_age(std::chrono::sys_seconds observed, base::SysTime now);

// "Tempest", "Weather Underground", ...
std::string_view station_source_name(dezova::StationSource source);

struct StationCardView {
  std::string key;          // the card's station, as `station_reading_key` gives it
  std::string title;        // "<name> — <network>", "##" taken out
  std::string window_name;  // the title with the id "station-card" and the station
  ImVec2 default_pos{};     // a cascade of eight steps
  bool camera_block = false;
  std::optional<DetailPicture> picture;  // the camera's still or newest frame
  std::optional<std::string> camera_placeholder;  // while there is no picture
  std::string camera_badge, camera_caption;
  std::string source;
  std::string position;
  std::optional<std::string> elevation;
  std::string clock;
  std::optional<StationAge> age;
  std::string temperature, humidity, dewpoint;
  std::vector<float> temperature_series;  // °F
  std::string wind_line, gust_line;
  std::optional<float> wind_from;
  std::array<std::string, 6> gust_cells;
  std::vector<float> wind_series;
  bool field_mill = false;
  std::string efield;
  std::vector<float> efield_series;
};

// The Units setting's choices the card's texts speak.
struct StationCardUnits {
  VelocityUnit speed = VelocityUnit::Knots;  // wind, gust; the elevation in metres in metric, else feet
  TempUnit temperature = TempUnit::Fahrenheit;
};

// `zone` null: UTC.
StationCardView station_card_view(const WatchedStation& card, std::size_t index, base::SysTime now,
                                  const date::time_zone* zone, bool field_mill, StationCardUnits units = {});
// One view per card, in opening order; `zone` null: UTC.
std::vector<StationCardView> station_cards_view_model(std::span<const WatchedStation> cards, base::SysTime now,
                                                      const date::time_zone* zone, bool field_mill,
                                                      StationCardUnits units = {});

// "<source label>:<station id>", the key a watched station is matched by.
std::string station_reading_key(const dezova::StationObs& reading);


struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct AppUi;
// The open station cards from the record, times in the active pane's site
// zone; none while no card is open.
std::optional<std::vector<StationCardView>> station_cards_view_of(const AppUi& app, const AppMapState& map,
                                                                  const AppSettings& settings,
                                                                  const AppFeeds& feeds);

}  // namespace gustline
