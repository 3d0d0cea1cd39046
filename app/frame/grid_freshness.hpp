#pragma once
// How current each gridded layer a pane shows is, told on the map under the
// field legend: the time its field is valid at, and whether what is drawn is
// stale. A layer is stale when its fetch is (the freshness rule every feed
// follows: the last fetch failed, hung or is overdue), or when the field it
// holds is valid at a time older than its kind ever lags (a bucket that
// stopped updating still answers, with an old field). A stale layer keeps
// its field on screen at half its opacity, with the reason on its line.

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "app/pane/field_legend.hpp"
#include "app/settings/grid_overlay_kind.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "base/clock.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct Pane;

// The feed slot the kind's fetch fills; none for the layers computed from
// the volume on show and the satellite lightning, which no fetch of their
// own fills.
std::optional<LayerSlot> grid_kind_slot(GridOverlayKind kind);

// How far behind the clock the kind's field may be valid before it is stale:
// observations a few minutes apart, hourly accumulations, the daily snowfall
// analysis, the hourly regional runs and the 6-hourly global runs each by
// their own lag. None for the layers of the volume on show, which are as old
// as the volume the time bar shows.
std::optional<std::chrono::minutes> grid_valid_age_limit(GridOverlayKind kind);

struct GridLayerFreshness {
  std::optional<base::SysTime> valid;  // none until the first answer
  std::optional<StaleFeed> feed;       // the fetch's own staleness
  bool valid_too_old = false;
  bool stale() const { return feed.has_value() || valid_too_old; }
};
GridLayerFreshness grid_layer_freshness(const AppMapState& map, const AppFeeds& feeds, GridOverlayKind kind,
                                        base::SysTime now);

// The name a user knows the layer by: its legend's title, or the
// catalogue's for the layers without a legend of their own.
std::string grid_layer_title(GridOverlayKind kind);

// One line per layer the pane shows, in the order the legend picks its field
// (the field with the legend first), for at most `kGridTimeLinesShown`
// layers: "Rain rate · valid May 20, 4:35 PM CDT" in the zone the pane's
// times are shown in, "Rain rate · loading…" before the first answer, "Max
// hail size · live only" for a live-only layer on a pane that is not live. A
// stale layer adds a line that says why, in short: "⚠ 503 Service
// Unavailable", "⚠ the fetch has hung", "⚠ no new answer for 40 min", "⚠
// valid 5 h ago".
inline constexpr std::size_t kGridTimeLinesShown = 4;
std::vector<FieldTimeLine> pane_grid_time_lines(const AppMapState& map, const AppSettings& settings,
                                                const AppFeeds& feeds, const Pane& pane, base::SysTime now);

// The layers made only from a live pane's newest volume with the freezing
// level now (hail size, severe-hail chance): in a replay or on an archive
// day they have nothing to show, so their legend line says "live only" and
// nothing of theirs is drawn.
bool grid_kind_live_only(GridOverlayKind kind);
// Takes the live-only layers out of a pane's drawn layers unless it is live.
void drop_live_only_grid_layers(std::vector<std::pair<GridOverlayKind, float>>& layers, const Pane& pane);

// Each stale layer's opacity halved.
void dim_stale_grid_layers(std::vector<std::pair<GridOverlayKind, float>>& layers, const AppMapState& map,
                           const AppFeeds& feeds, base::SysTime now);

}  // namespace gustline
