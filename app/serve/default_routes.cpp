// The server as `--serve` and the window run it: the built-in route table
// and the live feeds behind the status documents. Apart from the server
// itself (server.cpp, routes.cpp), which links without them.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/alerts/home_status.hpp"
#include "app/serve/documents.hpp"
#include "app/serve/files.hpp"
#include "app/serve/image_routes.hpp"
#include "app/serve/routes.hpp"
#include "app/serve/server.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"

namespace gustline {
namespace {

HttpResponse index_page(ServerState& state, const ParsedRequest&) {
  if (state.web_root) return serve_static_file(state, "/index.html");
  return {"200 OK", "text/html; charset=utf-8", dashboard_page(dashboard_site(state.places))};
}

}  // namespace

std::string dashboard_site(const std::vector<WatchedPlace>& places) {
  if (places.empty()) return "KTLX";
  const auto home = std::find_if(places.begin(), places.end(), [](const WatchedPlace& p) { return p.home; });
  const WatchedPlace& p = home != places.end() ? *home : places.front();
  const std::string_view site = nearest_nexrad_site(p.lat, p.lon);
  return site.empty() ? std::string("KTLX") : std::string(site);
}

RouteTable default_route_table() {
  RouteTable table;
  add_route(table, "/", RouteLabel::index, &index_page);
  add_document_routes(table);
  add_image_routes(table);
  add_prefix_route(table, "/proxy/", RouteLabel::proxy,
                   [](ServerState& s, const ParsedRequest& r) { return serve_proxy(s, r.path, r.query); });
  return table;
}

base::Result<std::unique_ptr<LocalServer>> LocalServer::start(ServerConfig config) {
  const bool live_sources = !config.sources;
  RouteTable extra = std::exchange(config.extra_routes, {});
  auto server = start_bare(std::move(config));
  if (!server) return server;
  // Nothing is served before run(): the state is the caller's alone until then.
  ServerState& st = (*server)->state();
  if (live_sources) st.sources = live_status_sources(*st.client);
  st.routes = default_route_table();
  for (auto& r : extra) st.routes.push_back(std::move(r));
  return server;
}

base::Status start_local_server(std::vector<WatchedPlace> places, std::string bind, std::uint16_t port,
                                std::optional<std::filesystem::path> web_root, std::string token,
                                BasemapKind basemap) {
  ServerConfig config;
  config.places = std::move(places);
  config.bind = std::move(bind);
  config.port = port;
  config.web_root = std::move(web_root);
  config.token = std::move(token);
  config.basemap = basemap;
  // Under the test seam a case may hold a tile host for as long as it needs
  // to see what the other pictures do meanwhile.
  const char* deadline = std::getenv("GUSTLINE_TEST_TILE_DEADLINE_MS");
  if (deadline && std::getenv("GUSTLINE_TEST_REWRITE")) {
    if (const auto ms = base::parse_u64(deadline); ms && *ms > 0 && *ms <= 3'600'000) {
      config.tile_deadline = std::chrono::milliseconds(*ms);
      base::log_warn("gustline::test", "GUSTLINE_TEST_TILE_DEADLINE_MS is set: a picture's tiles may take {} ms",
                     *ms);
    }
  }
  auto server = LocalServer::start(std::move(config));
  if (!server) return base::fail(server.error());
  (*server)->run();
  return base::fail("the server stopped");
}

}  // namespace gustline
