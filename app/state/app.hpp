#pragma once
// The application record: the whole state of the window, built once when the
// window opens (new_app) and released when it closes. Only the UI thread
// touches it; background work gets clones of what it needs (the HTTP client,
// a channel's sending end) and answers over channels the frame drains.
//
// Fields are grouped by owner in sub-records (below); construction gives
// them their starting values in new_app's steps (app/state/construct.cpp).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/notify/dispatch.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/gridded_layers.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/pane_paint.hpp"
#include "app/pane/pane_tiles.hpp"
#include "app/pane/pane_vector_tiles.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/pane/satellite_time.hpp"
#include "app/render/map_frame.hpp"
#include "app/render/palettes.hpp"
#include "app/render/uploads.hpp"
#include "app/settings/settings.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/feed_stores.hpp"
#include "app/state/share_state.hpp"
#include "app/sync/cloud.hpp"
#include "app/sync/settings_sync.hpp"
#include "app/tasks/layer_fetch.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tasks/release_check.hpp"
#include "app/tiles/lru_map.hpp"
#include "base/channel.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

// What the window shell hands the constructor.
struct GpuState {
  std::string adapter;  // the GL renderer string
  std::uint32_t max_texture_side = 0;
  // Builds the map renderer in the window's current GL context.
  std::function<base::Result<std::shared_ptr<MapRenderer>>()> build_renderer;
};
using HttpClientFactory =
    std::function<base::Result<std::shared_ptr<base::HttpClient>>(const base::HttpClientOptions&)>;
struct CreationContext {
  std::optional<GpuState> gpu;         // none: the window has no GPU rendering
  HttpClientFactory make_http_client;  // empty: the real client
  std::function<void()> repaint;       // asks the window for another frame
  // No `gpu` yet: the window makes its context after the record and gives
  // the GPU state with attach_gpu before the first frame.
  bool gpu_attached_later = false;
};

// The record is its owners' sub-records side by side, each in its own light
// header (app/state/app_*.hpp), so a window body or a step can take only the
// part it reads (`const AppUi&`, `AppMapState&`) and include only that header;
// code that holds the whole record reads every field as `app.<field>`. A
// subsystem that lands adds its fields to its owner's sub-record.
struct App : AppServices, AppSettings, AppMapState, AppFeeds, AppAlerts, AppShare, AppUi {
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // The layer requests in flight are cancelled and the result channels
  // closed, so queued fetches are skipped and a task that still answers drops
  // its answer; then the runtime goes: its tasks, with their clones of senders
  // and the HTTP client, are gone before any receiving end is released.
  ~App();
};

// Builds the record; see construct.cpp for its steps. A window without GPU
// rendering or an HTTP client that cannot be built is the one failure,
// reported as a text for the user.
base::Result<std::unique_ptr<App>> new_app(CreationContext context);

// The GPU state and the map renderer built in the current GL context, for a
// record made with `gpu_attached_later`; fails as new_app fails for them.
base::Status attach_gpu(App& app, const GpuState& gpu);

}  // namespace gustline
