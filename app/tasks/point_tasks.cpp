/*
 * Runs the point fetches and carries the tornado database load across frames. Starting a load
 * marks the state and makes a channel that the state and the background job share; a later poll
 * moves the reply into the state and drops the channel. The job gets the channel and not the
 * state, which has no lock, so starting and polling belong on one thread.
 */
#include "app/tasks/point_tasks.hpp"

#include "app/platform/folders.hpp"

namespace gustline {

void run_warning_history_task(std::shared_ptr<base::Channel<WarningHistoryReply>> sender, std::string edate,
                              SharedClient client, double lon, double lat) {
  auto events = dezova::fetch_warning_events_at_point(*client, edate, lon, lat);
  if (!events) {
    sender->send(base::fail(events.error()));
    return;
  }
  sender->send(dezova::summarize_warning_history(*events));
}

void run_tornado_climatology_load_task(std::shared_ptr<base::Channel<TornadoDatabaseReply>> sender,
                                       std::optional<std::filesystem::path> cache_path, SharedClient client) {
  sender->send(dezova::load_tornado_database(cache_path, *client));
}

std::optional<std::filesystem::path> tornado_database_cache_path() {
  auto dir = app_dir("cache");
  if (!dir) return std::nullopt;
  return *dir / dezova::kTornadoDatabaseFile;
}

void spawn_tornado_climatology_load(TornadoDatabaseState& state, base::Runtime& runtime, SharedClient client,
                                    std::optional<std::filesystem::path> cache_path) {
  // A stored error does not count here, which is what lets a failed load be tried again.
  if (state.loading || state.database) return;
  state.loading = true;
  if (state.receiver) state.receiver->close();
  state.receiver = base::make_channel<TornadoDatabaseReply>();
  // The load blocks on the network and the disk: the blocking pool, not a worker.
  runtime.spawn_blocking(
      [sender = state.receiver, cache_path = std::move(cache_path), client = std::move(client)] {
        run_tornado_climatology_load_task(sender, cache_path, client);
      });
}

bool take_tornado_database_reply(TornadoDatabaseState& state) {
  if (!state.receiver) return false;
  // Does not wait; without a reply the state is left as it is, still marked as loading.
  auto reply = state.receiver->try_recv();
  if (!reply) return false;
  state.receiver->close();
  state.receiver.reset();
  state.loading = false;
  // Two layers: `reply` says whether something arrived, `*reply` whether the load succeeded.
  if (*reply) {
    state.database = std::make_shared<const std::vector<dezova::TornadoTrack>>(std::move(**reply));
    state.error.reset();
  } else {
    state.error = reply->error();
  }
  return true;
}

void run_forecast_discussion_task(std::shared_ptr<base::Channel<DiscussionReply>> sender, SharedClient client,
                                  double lat, double lon) {
  sender->send(dezova::fetch_area_forecast_discussion(*client, lat, lon));
}

}  // namespace gustline
