#pragma once
// The alert state of the application record: the warnings the map shows,
// the seen set of new-warning keys, the quiet-hours queue, and the rule
// backtest the rule window asked for. The alert machinery that the feed pass
// drives (rules, followed cell, cooldowns, outputs) sits in FeedStores.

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
#include "app/tasks/point_tasks.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/reports/verification.hpp"

namespace gustline {

class BacktestProgress;

struct AppAlerts {
  std::vector<dezova::GeoFeature> alert_features;
  // Writes alerts-last.json off the frame, the newest answer last.
  OffFrameWriter alert_snapshot_writer;
  SeenSet seen_alert_keys;
  std::shared_ptr<QuietQueue> quiet_pending_list = std::make_shared<QuietQueue>();
  // The rule backtest: the day the rule window asked for (taken by the frame),
  // which rule, and the progress of the latest replay (the window reads it).
  std::optional<std::chrono::sys_days> backtest_request;
  std::size_t backtest_rule_index = 0;
  std::shared_ptr<BacktestProgress> backtest_status;

  // Warning verification: the last scored day and the reply of the fetch
  // under way (a new fetch drops the older reply's end).
  std::optional<dezova::VerificationStats> verification_report;
  std::shared_ptr<base::Channel<base::Result<dezova::VerificationStats>>> verification_rx;

  // Tornado climatology: the track set (loaded once), a clicked point waiting
  // for it, the point of the selection and its tracks strongest first, and
  // the county's warning history with the fetch under way.
  TornadoDatabaseState tornado_tracks;
  std::optional<LonLat> climatology_pending_point;
  std::optional<LonLat> climatology_point;
  std::vector<dezova::TornadoTrack> climatology_tracks;
  std::optional<dezova::WarningHistory> warning_history;
  std::shared_ptr<base::Channel<WarningHistoryReply>> warning_history_rx;

  // The weather-radio row: the relay picked by name, the one player (made at
  // the first Play) and the name it was started with while it plays.
  std::string radio_pick;
  std::unique_ptr<WeatherRadio> weather_radio;
  std::optional<std::string> radio_playing;
};

}  // namespace gustline
