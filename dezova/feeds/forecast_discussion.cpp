#include "dezova/feeds/forecast_discussion.hpp"

#include <optional>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

using nlohmann::json;

// The reply as one JSON value; nothing when it is not JSON.
std::optional<json> forecast_discussion_parse_reply(const std::string& body) {
  try {
    return dezova::parse_json(body);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> office_of(const json& doc) {
  if (!doc.is_object()) return std::nullopt;
  const json* cwa = nullptr;
  if (const auto p = doc.find("properties"); p != doc.end() && p->is_object())
    if (const auto c = p->find("cwa"); c != p->end()) cwa = &*c;
  if (!cwa)
    if (const auto c = doc.find("cwa"); c != doc.end()) cwa = &*c;
  if (!cwa || !cwa->is_string()) return std::nullopt;
  return cwa->get<std::string>();
}

std::optional<std::string> newest_product_id(const json& doc) {
  if (!doc.is_object()) return std::nullopt;
  const auto graph = doc.find("@graph");
  if (graph == doc.end() || !graph->is_array() || graph->empty()) return std::nullopt;
  const json& first = graph->front();
  if (!first.is_object()) return std::nullopt;
  const auto id = first.find("id");
  if (id == first.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace

base::Result<ForecastDiscussion> fetch_area_forecast_discussion(const base::HttpClient& client, double lat,
                                                                double lon) {
  const auto points = fetch_nws_text(
      client,
      fmt::format("{}/points/{},{}", service::kNwsApi, number_text_fixed(lat, 4), number_text_fixed(lon, 4)),
      kLdJsonType);
  if (!points) return base::fail(points.error());
  const auto points_doc = forecast_discussion_parse_reply(*points);
  const auto office = points_doc ? office_of(*points_doc) : std::nullopt;
  if (!office) return base::fail("no cwa for point");

  // The office and the id come from the service's replies: each travels as
  // one encoded path segment, so neither can reach another path or host.
  const auto list = fetch_nws_text(
      client, fmt::format("{}/products/types/AFD/locations/{}", service::kNwsApi, base::form_encode(*office)),
      kLdJsonType);
  if (!list) return base::fail(list.error());
  const auto list_doc = forecast_discussion_parse_reply(*list);
  const auto id = list_doc ? newest_product_id(*list_doc) : std::nullopt;
  if (!id) return base::fail(fmt::format("no AFD issued for {}", *office));

  const auto product = fetch_nws_text(
      client, fmt::format("{}/products/{}", service::kNwsApi, base::form_encode(*id)), kLdJsonType);
  if (!product) return base::fail(product.error());
  const auto doc = forecast_discussion_parse_reply(*product);
  if (!doc || !doc->is_object()) return base::fail("AFD product has no text");
  const auto issued = doc->find("issuanceTime");
  const auto text = doc->find("productText");
  if (issued == doc->end() || text == doc->end() || !text->is_string())
    return base::fail("AFD product has no text");
  return ForecastDiscussion{*office, issued->is_string() ? issued->get<std::string>() : std::string(),
                            text->get<std::string>()};
}

}  // namespace dezova
