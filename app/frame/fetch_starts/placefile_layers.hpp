#pragma once
// The placefile and plug-in layers: one layer state per source of the
// settings, kept in step with them every frame, and the fetch or run of each
// enabled source when it is due.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/ui_state.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/placefile.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

// Removes the states of sources no longer listed, copies every `enabled`,
// appends a state for a new source; counts `overlay_generation` up when
// anything changed.
void sync_placefile_layers(AppSettings& settings, AppFeeds& feeds);

// The scan time a plug-in is given: the time in the active pane's current
// frame name, else `now`.
base::UtcTime plugin_run_time(const AppMapState& map, base::UtcTime now);

// Fetches and plug-in runs due this frame, their layers stamped. A plug-in is
// due every max(refresh_secs, 5) s, a placefile once and then, when it asks
// for a refresh, every max(interval, 15) s; a source whose last fetch or run
// is still in flight is never due, so runs do not overlap.
std::vector<LayerRequest> placefile_layer_starts(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                                 Instant now, base::UtcTime wall_now);

// The next icon sheet of one loaded layer's table, from `cursor` on, whose
// URL `requested` does not hold; the cursor stays after it. None at the
// table's end. The set is not changed: the caller adds what it asks for.
template <class Requested>
std::optional<std::string> next_pending_icon_file(const Requested& requested,
                                                  std::map<std::uint32_t, dezova::IconFile>::const_iterator& cursor,
                                                  std::map<std::uint32_t, dezova::IconFile>::const_iterator end) {
  while (cursor != end) {
    std::string url = cursor->second.file_name;
    ++cursor;
    if (!requested.contains(url)) return url;
  }
  return std::nullopt;
}

// The icon sheets: the downloads that arrived become "pficon:" textures; a
// sheet an enabled layer names that has no entry yet is marked pending and
// fetched once (a failed one stays pending). Returns the URLs it started.
std::vector<std::string> placefile_icon_step(AppMapState& map, AppFeeds& feeds, AppServices& services);

}  // namespace gustline
