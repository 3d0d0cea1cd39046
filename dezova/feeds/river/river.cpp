#include "dezova/feeds/river/river.hpp"

#include <algorithm>

#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/reply_checks.hpp"

namespace dezova {
namespace {

using base::json::Value;
using station_json::member;

// The service writes -999 (and lower) for "no value".
std::optional<double> primary_of(const Value* value) {
  const auto v = value ? value->number_at("primary") : std::nullopt;
  if (!v || !(*v > -900)) return std::nullopt;
  return v;
}

}  // namespace

std::string_view flood_category_name(FloodCategory category) {
  switch (category) {
    case FloodCategory::Major:
      return "Major";
    case FloodCategory::Moderate:
      return "Moderate";
    case FloodCategory::Minor:
      return "Minor";
    case FloodCategory::Action:
      return "Action";
    case FloodCategory::NoFlooding:
      return "NoFlooding";
    case FloodCategory::Other:
      break;
  }
  return "Unknown";
}

FloodCategory river_flood_category(const Value* value) {
  const auto text = value ? value->string_at("floodCategory") : std::nullopt;
  if (!text) return FloodCategory::Other;
  const std::string_view s = *text;
  if (s == "major") return FloodCategory::Major;
  if (s == "moderate") return FloodCategory::Moderate;
  if (s == "minor") return FloodCategory::Minor;
  if (s == "action") return FloodCategory::Action;
  if (s == "no_flooding") return FloodCategory::NoFlooding;
  return FloodCategory::Other;
}

std::vector<RiverGauge> read_river_gauges(std::string_view text) {
  std::vector<RiverGauge> out;
  const Value root = station_json::parse_value_or_null(text);
  const auto* gauges = root.array_at("gauges");
  if (!gauges) return out;
  for (const Value& g : *gauges) {
    const auto lat = g.number_at("latitude");
    const auto lon = g.number_at("longitude");
    if (!lat || !lon) continue;
    const Value* status = member(&g, "status");
    const Value* observed = member(status, "observed");
    const Value* forecast = member(status, "forecast");
    RiverGauge r;
    r.observed_primary = primary_of(observed);
    r.forecast_primary = primary_of(forecast);
    r.lid = g.string_at("lid").value_or("");
    r.name = g.string_at("name").value_or("");
    r.lat = *lat;
    r.lon = *lon;
    r.observed_category = river_flood_category(observed);
    r.forecast_category = river_flood_category(forecast);
    out.push_back(std::move(r));
  }
  std::stable_sort(out.begin(), out.end(), [](const RiverGauge& a, const RiverGauge& b) {
    return a.observed_category < b.observed_category;
  });
  if (out.size() > kMaxRiverGauges) out.resize(kMaxRiverGauges);
  return out;
}

base::Result<std::vector<RiverGauge>> fetch_river_gauges(const base::HttpClient& client, double south,
                                                         double west, double north, double east) {
  FeedRequest req;
  req.url = std::string(service::kWaterPrediction) + "/nwps/v1/gauges";
  req.query = {{"bbox.xmin", number_text(west)},
               {"bbox.ymin", number_text(south)},
               {"bbox.xmax", number_text(east)},
               {"bbox.ymax", number_text(north)},
               {"srid", "EPSG_4326"}};
  auto body = fetch_feed_text(client, req);
  if (!body) return base::fail(body.error());
  if (auto html = refuse_html_page(*body, "the river gauge service"); !html) return base::fail(html.error());
  return read_river_gauges(*body);
}

}  // namespace dezova
