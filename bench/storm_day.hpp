#pragma once
// A storm day over KLOT for the frame benchmarks and the window's cost
// measurement: the alerts fixture's warnings (an observed tornado among
// them, whose outline pulses), watch and statement, fetched from a loopback
// server as the feed fetches them, and the storm placefile's reports and
// outlines, both moved from Oklahoma over the KLOT view; six storm cells
// with their tracks and forecast paths.

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/view_feeds.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "base/fs.hpp"
#include "base/http.hpp"
#include "dezova/features/placefile.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"

namespace gustline::bench {

// Oklahoma's fixtures moved over KLOT by this much.
inline constexpr double kStormDayLon = 9.42, kStormDayLat = 6.1;

// `text` with each match of `pattern` replaced by what `replace` makes of it.
template <class Replace>
std::string replace_matches(const std::string& text, const std::regex& pattern, Replace replace) {
  std::string out;
  auto at = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    out.append(at, text.cbegin() + it->position());
    out += replace(*it);
    at = text.cbegin() + it->position() + it->length();
  }
  out.append(at, text.cend());
  return out;
}

inline const std::vector<dezova::GeoFeature>& storm_day_alerts() {
  static const std::vector<dezova::GeoFeature> features = [] {
    std::vector<dezova::GeoFeature> out;
    test_support::FixtureServer server;
    test_support::serve_text(server, "/alerts/active", test_support::alerts_fixture("active.geojson"));
    test_support::serve_alert_zones(server);
    test_support::TempDir cache;
    dezova::ZoneStore store;
    store.set_cache_folder(cache.path());
    base::HttpClientOptions o;
    o.rewrites = {{std::string(dezova::service::kNwsApi), server.base_url()}};
    const base::HttpClient client{o};
    if (auto fetched = dezova::fetch_nws_active_alerts(client, {}, store)) out = std::move(*fetched);
    for (auto& f : out)
      for (auto& ring : f.rings)
        for (auto& [lon, lat] : ring) {
          lon += kStormDayLon;
          lat += kStormDayLat;
        }
    return out;
  }();
  return features;
}

inline std::shared_ptr<const dezova::Placefile> storm_day_placefile() {
  static const auto placefile = []() -> std::shared_ptr<const dezova::Placefile> {
    auto text = base::read_build_tree_file(test_support::source_dir() / "dezova" / "tests" / "fixtures" /
                                           "storm-overlay-placefile.txt");
    if (!text) return nullptr;
    // Every item shown at once, over KLOT: no time ranges, "lat, lon" moved.
    std::string moved;
    const std::regex pair(R"((3\d\.\d+)\s*,\s*(-9\d\.\d+))");
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("TimeRange:")) continue;
      moved += replace_matches(line, pair, [](const std::smatch& m) {
        return fmt::format("{:.4f},{:.4f}", std::stod(m[1]) + kStormDayLat, std::stod(m[2]) + kStormDayLon);
      });
      moved += "\n";
    }
    return std::make_shared<const dezova::Placefile>(dezova::parse_placefile(moved));
  }();
  return placefile;
}

// The record's storm day: alerts, the placefile, cells with tracks.
inline void dress_storm_day(App& app) {
  app.alert_features = storm_day_alerts();
  for (const OverlayKind k : {OverlayKind::Alerts, OverlayKind::Cells, OverlayKind::Tracks})
    overlay_on(app.overlays, k) = true;
  const std::string key = "https://placefiles.example.net/storm-overlay.txt";
  app.settings.placefiles.push_back({key, true, 1.0f});
  PlacefileLayer layer;
  layer.key = key;
  layer.payload = storm_day_placefile();
  layer.loaded = layer.payload != nullptr;
  layer.result_at = std::chrono::steady_clock::now();
  app.feeds.placefile_layers.push_back(std::move(layer));
  for (int i = 0; i < 6; ++i) {
    dezova::StormCell c;
    c.storm_id = c.id = fmt::format("{}{}", char('A' + i), i);
    c.lon = -88.6 + 0.2 * i;
    c.lat = 41.3 + 0.1 * (i % 3);
    c.movement_deg = 60;
    c.movement_kt = 35;
    c.max_dbz = 55 + i;
    for (int k = 5; k >= 1; --k) c.track.emplace_back(c.lon - 0.05 * k, c.lat - 0.03 * k);
    for (const std::uint16_t m : {15, 30, 45, 60})
      c.forecast.push_back({c.lon + 0.0025 * m, c.lat + 0.0015 * m, m});
    app.feeds.cells.cells.push_back(std::move(c));
  }
  app.feeds.cells.cells_site = "KLOT";
  for (const Pane& pane : app.panes)
    if (pane.scan) app.feeds.archived_warnings.file(five_minute_slot(pane.scan->time), app.alert_features);
  collect_visible_warning_features(app);
}

}  // namespace gustline::bench
