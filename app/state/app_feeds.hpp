#pragma once
// The feed data of the application record: the channel every layer fetch
// answers on, the feed stores the frame's pass fills from it, the satellite
// lightning feed, the precipitation classes, the model difference and the
// wind field. It holds every payload by value, so it is the heavy one of the
// sub-records: a window that shows no feed data leaves it out.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pane/gridded_layers.hpp"
#include "app/pane/map_pick.hpp"
#include "app/settings/records.hpp"
#include "app/state/feed_stores.hpp"
#include "app/state/fetch_starts.hpp"
#include "app/platform/instant.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tasks/layer_fetch.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "base/channel.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {
struct SharedGlmFeed;
}  // namespace dezova

namespace gustline {

// Precipitation classes per grid cell (0 rain, 1 snow, 2 ice), in the form
// the radar layer tints with.
using PrecipTypeRaster = PrecipFlagGrid;

struct AppFeeds {
  // Every layer fetch (the standing feeds among them) answers here; the frame
  // drains it into the feed stores (app/frame/feed_results.hpp). Both ends
  // are kept for the life of the record.
  std::shared_ptr<LayerChannel> layer_results = base::make_channel<LayerAnswer>();
  // The layer requests started and not answered, one wanted per slot; the
  // results pass drops the answers it no longer wants.
  LayerInFlight layer_requests;
  // When each feed last answered and last failed (app/tasks/feed_freshness).
  FeedFreshnessTable freshness;
  std::optional<Instant> last_feed_refresh;
  FeedStores feeds;
  // When and for what each feed was last asked (app/frame/fetch_starts/).
  FetchStarts fetch_starts;
  // The seam every layer fetch of the frame goes through (spawn_app_task):
  // when set, each request and its ticket go here instead of to the runtime,
  // so tests see what the frame starts.
  std::function<void(LayerRequest, LayerTicket)> layer_task_hook;
  // When the active site's freezing level was last asked for (one in 900 s).
  std::optional<Instant> freezing_level_requested_at;
  // Satellite lightning: the feed the background polls merge into (made on the
  // first poll) and when the last poll started (app/frame/lightning.hpp).
  std::shared_ptr<dezova::SharedGlmFeed> glm_feed;
  std::optional<Instant> last_glm_poll;
  // The feed's polls_ended already noted in `freshness`.
  std::uint64_t glm_polls_noted = 0;
  // The precipitation classes of the newest precipitation-type field, replaced
  // whole: readers keep the one they hold and see a new one by its address
  // (the radar layers rebuild their tint on a new one).
  std::shared_ptr<const PrecipTypeRaster> precip_type_raster;
  std::uint8_t model_diff_selector = 0;  // which model field the difference shows (0..6)
  std::optional<dezova::ModelGrid> model_diff_grid;
  std::string model_diff_description;
  // The 10 m wind field the feed results install.
  WindField wind_field;
};

}  // namespace gustline
