// /snapshot.png, /loop.gif and /loop.mp4: a rendered image is answered from
// the response cache for five minutes, so a dashboard polling every few
// seconds renders once per site and view.

#include "app/serve/image_routes.hpp"

#include <optional>
#include <string>

#include "app/serve/routes.hpp"
#include "app/serve/snapshot_images.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

constexpr auto kFresh = std::chrono::seconds(kSnapshotFreshSeconds);

// The stored bytes while fresh, else what `render` makes, stored for the next request.
template <typename Render>
HttpResponse cached_image(ServerState& state, const std::string& key, std::string_view type, Render&& render) {
  std::optional<std::string> body = state.cache.fresh(key, kFresh);
  if (!body) {
    base::Result<std::string> made = render();
    if (!made) return error_response(made.error());
    state.cache.store(key, *made);
    body = std::move(*made);
  }
  return {"200 OK", std::string(type), std::move(*body)};
}

HttpResponse snapshot_route(ServerState& state, const ParsedRequest& request) {
  const auto q = parse_snapshot_query(request.query);
  if (!q) return error_response(q.error());
  return cached_image(state, snapshot_cache_key(*q), "image/png",
                      [&] { return snapshot_png_bytes(state.render_lock, *q); });
}

HttpResponse loop_route(ServerState& state, const ParsedRequest& request, bool mp4) {
  const auto q = parse_loop_query(request.query);
  if (!q) return error_response(q.error());
  return cached_image(state, loop_cache_key(*q, mp4), mp4 ? "video/mp4" : "image/gif",
                      [&] { return build_loop_animation(state.render_lock, *q, mp4, base::clock().now()); });
}

}  // namespace

void add_image_routes(RouteTable& table) {
  add_route(table, "/snapshot.png", RouteLabel::snapshot, &snapshot_route);
  add_route(table, "/loop.gif", RouteLabel::loop,
            [](ServerState& s, const ParsedRequest& r) { return loop_route(s, r, false); });
  add_route(table, "/loop.mp4", RouteLabel::loop,
            [](ServerState& s, const ParsedRequest& r) { return loop_route(s, r, true); });
}

}  // namespace gustline
