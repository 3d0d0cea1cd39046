#pragma once
// The point and office tasks of the climatology and discussion windows:
// each runs one fetch of dezova on the runtime and sends exactly one reply
// over a channel of its own request. A reply whose receiving end is gone is
// dropped; none asks for a repaint, the frame drains the channels every
// frame.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"
#include "dezova/feeds/alerts/warning_history.hpp"
#include "dezova/feeds/forecast_discussion.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"

namespace gustline {

using SharedClient = std::shared_ptr<const base::HttpClient>;

// Warning history at a point: the summary of the warnings on record from
// 1986 to `edate` (today in UTC, "%Y-%m-%d").
using WarningHistoryReply = base::Result<dezova::WarningHistory>;
void run_warning_history_task(std::shared_ptr<base::Channel<WarningHistoryReply>> sender, std::string edate,
                              SharedClient client, double lon, double lat);

// The tornado database, from the cache copy or downloaded once and kept there.
using TornadoDatabaseReply = base::Result<std::vector<dezova::TornadoTrack>>;
void run_tornado_climatology_load_task(std::shared_ptr<base::Channel<TornadoDatabaseReply>> sender,
                                       std::optional<std::filesystem::path> cache_path, SharedClient client);

// "torclimo_1950-2022.csv" in the cache folder; nothing when the folder cannot be resolved.
std::optional<std::filesystem::path> tornado_database_cache_path();

// The database as the window holds it: loaded at most once per run; a
// failed load is retried by the next request.
struct TornadoDatabaseState {
  bool loading = false;
  std::shared_ptr<const std::vector<dezova::TornadoTrack>> database;
  std::shared_ptr<base::Channel<TornadoDatabaseReply>> receiver;
  std::optional<std::string> error;  // of the last failed load
};

// Starts a load unless one is under way or the database is held; may be
// called every frame. The previous receiver, if any, is closed.
void spawn_tornado_climatology_load(TornadoDatabaseState& state, base::Runtime& runtime, SharedClient client,
                                    std::optional<std::filesystem::path> cache_path);

// Takes the load's reply when it has arrived: the database or the error is
// stored, the loading mark cleared and the receiver released. True when a
// reply was taken.
bool take_tornado_database_reply(TornadoDatabaseState& state);

// The newest forecast discussion of the office that serves a site's position.
using DiscussionReply = base::Result<dezova::ForecastDiscussion>;
void run_forecast_discussion_task(std::shared_ptr<base::Channel<DiscussionReply>> sender, SharedClient client,
                                  double lat, double lon);

}  // namespace gustline
