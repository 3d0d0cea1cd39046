#pragma once
// What the "Sensors" window shows: the latest observations of the weather
// service's station nearest the active radar, as the nearest-station fetch
// returns them in the service's units, shown in °F, mph and millibars. Worked
// out without a window: the loading and failure texts, the station's
// identifier and name, the "Observed" line with its age, the big
// temperature, six value cards and four plots of the station's history.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/ui/widgets/value_widgets.hpp"
#include "base/clock.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"

namespace date {
class time_zone;
}

namespace gustline {

// What the window reads: nothing yet, the failure's text or the station.
using SensorsResult = std::variant<dezova::NwsStationObservations, std::string>;

// The readings the plots and cards take, converted from the service's units.
enum class SensorsReading : std::uint8_t { TemperatureF, DewpointF, HumidityPct, WindMph };
std::optional<float> sensors_reading(const dezova::NwsObservation& o, SensorsReading which);

// The present values of one reading, oldest first (the list is newest
// first); values that are not finite count as missing.
std::vector<float> collect_observation_series(std::span<const dezova::NwsObservation> observations,
                                              SensorsReading which);

// The six cards of the newest observation: Humidity, Dewpoint, Wind, Gust,
// Pressure and Sea-level, "—" for what it lacks.
std::vector<ValueCard> observation_cards(const dezova::NwsObservation& o);

struct SensorsPlot {
  std::string caption;
  std::vector<float> series;
  std::array<std::uint8_t, 3> colour{};
};

struct SensorsView {
  enum class State : std::uint8_t { Loading, Failed, Station };
  State state = State::Loading;
  std::string error;                  // Failed
  std::string station_id, name;       // Station; the name may be empty
  bool no_observations = false;       // a station without any
  std::optional<std::string> observed;  // "Observed 4:35 PM CDT (3 min ago)"
  std::string temperature;            // "71°F", or "—"
  std::vector<ValueCard> cards;
  std::vector<SensorsPlot> plots;
};

// `zone` null: times in UTC. An observation from the future is 0 min old.
SensorsView sensors_view(const SensorsResult* result, base::SysTime now, const date::time_zone* zone);


struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct AppUi;
// The page's view from the record: the slot's answer only while it is for
// the active pane's site, times in that site's zone.
SensorsView sensors_view_of(const AppUi& ui, const AppMapState& map, const AppSettings& settings,
                            const AppFeeds& feeds);

}  // namespace gustline
