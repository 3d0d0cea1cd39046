// /snapshot.png, /loop.gif and /loop.mp4: a rendered image is answered from
// the response cache for five minutes, so a dashboard polling every few
// seconds renders once per site and view.

#include "app/serve/image_routes.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "app/serve/routes.hpp"
#include "app/serve/snapshot_images.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

constexpr auto kFresh = std::chrono::seconds(kSnapshotFreshSeconds);
constexpr std::string_view kSnapshotPrefix = "/snapshot.png?", kLoopPrefix = "/loop.";

// A body dropped from the cache takes its snapshot file with it: the files
// are the cache's copies on disk, and they must not pile up beside it.
void remove_snapshot_files(const std::vector<std::string>& dropped) {
  std::optional<std::filesystem::path> dir;
  for (const auto& key : dropped) {
    if (!key.starts_with(kSnapshotPrefix)) continue;
    if (!dir) {
      auto d = snapshot_cache_dir();
      if (!d) return;
      dir = std::move(*d);
    }
    std::error_code ignored;
    std::filesystem::remove(*dir / fmt::format("snapshot-{}.png", key.substr(kSnapshotPrefix.size())),
                            ignored);
  }
}

// The stored bytes while fresh, else what `render` makes, stored for the
// next request. Images are large: they are bounded in count and bytes
// together, the oldest going first.
template <typename Render>
HttpResponse cached_image(ServerState& state, const std::string& key, std::string_view type,
                          const SnapshotQuery& q, Render&& render) {
  std::optional<std::string> body = state.cache.fresh(key, kFresh);
  if (!body) {
    std::string cause;
    PictureOptions options{state.tile_deadline, &cause};
    base::Result<std::string> made = render(options);
    // The page shows the message as it is: what failed and why in a few
    // words; the chain of causes is for the log.
    if (!made)
      return error_response(made.error(), cause.empty()
                                              ? fmt::format("The radar picture of {} could not be drawn.", q.site)
                                              : fmt::format("The radar picture of {} could not be drawn: {}.",
                                                            q.site, cause));
    const ServerLimits& limits = state.limits;
    const std::string_view prefix = key.starts_with(kSnapshotPrefix) ? kSnapshotPrefix : kLoopPrefix;
    remove_snapshot_files(state.cache.store_bounded(key, *made, prefix, limits.max_cached_images,
                                                    limits.max_cached_image_bytes));
    body = std::move(*made);
  }
  return {"200 OK", std::string(type), std::move(*body)};
}

HttpResponse snapshot_route(ServerState& state, const ParsedRequest& request) {
  const auto q = parse_snapshot_query(request.query, state.basemap);
  if (!q) return bad_request(q.error());
  return cached_image(state, snapshot_cache_key(*q), "image/png", *q, [&](const PictureOptions& options) {
    return snapshot_png_bytes(state.render_lock, *q, options);
  });
}

HttpResponse loop_route(ServerState& state, const ParsedRequest& request, bool mp4) {
  const auto q = parse_loop_query(request.query, state.basemap);
  if (!q) return bad_request(q.error());
  return cached_image(state, loop_cache_key(*q, mp4), mp4 ? "video/mp4" : "image/gif", q->snapshot,
                      [&](const PictureOptions& options) {
                        return build_loop_animation(state.render_lock, *q, mp4, base::clock().now(), options);
                      });
}

}  // namespace

void add_image_routes(RouteTable& table) {
  add_render_route(table, "/snapshot.png", RouteLabel::snapshot, &snapshot_route);
  add_render_route(table, "/loop.gif", RouteLabel::loop,
                   [](ServerState& s, const ParsedRequest& r) { return loop_route(s, r, false); });
  add_render_route(table, "/loop.mp4", RouteLabel::loop,
                   [](ServerState& s, const ParsedRequest& r) { return loop_route(s, r, true); });
}

}  // namespace gustline
