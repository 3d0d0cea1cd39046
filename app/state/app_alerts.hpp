#pragma once
// The alert state of the application record: the warnings the map shows,
// the seen set of new-warning keys, the quiet-hours queue and the weather
// radio. The alert machinery that the feed pass drives (rules, followed
// cell, cooldowns, outputs) sits in FeedStores.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/radio.hpp"
#include "app/alerts/rules.hpp"
#include "app/notify/dispatch.hpp"
#include "app/settings/records.hpp"
#include "app/tasks/off_frame.hpp"
#include "base/channel.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

struct AppAlerts {
  std::vector<dezova::GeoFeature> alert_features;
  // Writes alerts-last.json off the frame, the newest answer last.
  OffFrameWriter alert_snapshot_writer;
  SeenSet seen_alert_keys;
  std::shared_ptr<QuietQueue> quiet_pending_list = std::make_shared<QuietQueue>();
  // The weather-radio row: the relay picked by name, the one player (made at
  // the first Play) and the name it was started with while it plays.
  std::string radio_pick;
  std::unique_ptr<WeatherRadio> weather_radio;
  std::optional<std::string> radio_playing;
};

}  // namespace gustline
