#pragma once
// The platform services of the application record: the runtime every task
// runs on, the shared HTTP clients, the tile store, the map renderer, the
// window's repaint hook, the release check and the cloud sign-in. A window
// that starts nothing never needs this header.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/sync/sync_records.hpp"
#include "app/tasks/release_check.hpp"
#include "base/channel.hpp"

namespace base {
class Runtime;
class HttpClient;
}  // namespace base

namespace gustline {

class MapRenderer;
class MqttService;
struct TileStore;

struct AppServices {
  std::unique_ptr<base::Runtime> runtime;
  std::shared_ptr<base::HttpClient> http_client;  // every task the frame starts
  std::shared_ptr<base::HttpClient> tile_client;  // the User-Agent client of the vector tiles
  std::shared_ptr<TileStore> tile_store;
  std::function<void()> repaint;
  // The MQTT relay and status poll, following the settings (none in a record built by hand).
  std::shared_ptr<MqttService> mqtt;
  // GPU resources of the map (the window's context must be current when
  // they are released).
  std::shared_ptr<MapRenderer> renderer;

  // The release check's result channel (both ends, for the record's life)
  // and what it said.
  std::shared_ptr<base::Channel<ReleaseStatus>> release_results = base::make_channel<ReleaseStatus>();
  ReleaseStatus release_check;

  SyncState sync_state;
  std::optional<Tokens> google_tokens;
};

}  // namespace gustline
