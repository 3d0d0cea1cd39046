// /snapshot.png, /loop.gif and /loop.mp4: a rendered image is answered from
// the response cache for five minutes, so a dashboard polling every few
// seconds renders once per site and view.

#include "app/serve/image_routes.hpp"

#include "app/serve/routes.hpp"
#include "app/serve/snapshot_images.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

constexpr auto kFresh = std::chrono::seconds(kSnapshotFreshSeconds);

HttpResponse image_answer(std::string_view type, std::string body) {
  return {"200 OK", std::string(type), std::move(body)};
}

HttpResponse snapshot_route(ServerState& state, const ParsedRequest& request) {
  const auto q = parse_snapshot_query(request.query);
  if (!q) return error_response(q.error());
  const std::string key = snapshot_cache_key(*q);
  if (auto cached = state.cache.fresh(key, kFresh)) return image_answer("image/png", std::move(*cached));
  auto bytes = snapshot_png_bytes(state.render_lock, *q);
  if (!bytes) return error_response(bytes.error());
  state.cache.store(key, *bytes);
  return image_answer("image/png", std::move(*bytes));
}

HttpResponse loop_route(ServerState& state, const ParsedRequest& request, bool mp4) {
  const auto q = parse_loop_query(request.query);
  if (!q) return error_response(q.error());
  const std::string key = loop_cache_key(*q, mp4);
  const std::string_view type = mp4 ? "video/mp4" : "image/gif";
  if (auto cached = state.cache.fresh(key, kFresh)) return image_answer(type, std::move(*cached));
  auto bytes = build_loop_animation(state.render_lock, *q, mp4, base::clock().now());
  if (!bytes) return error_response(bytes.error());
  state.cache.store(key, *bytes);
  return image_answer(type, std::move(*bytes));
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
