#include "dezova/feeds/forecast_discussion.hpp"

#include <optional>

#include <fmt/core.h>

#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

using base::json::Value;

// The reply as one JSON value; nothing when it is not JSON.
std::optional<Value> forecast_discussion_parse_reply(const std::string& body) {
  auto doc = dezova::parse_json_value(body);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

std::optional<std::string> office_of(const Value& doc) {
  // A "cwa" under "properties" wins, even when it is not a text.
  const Value* cwa = nullptr;
  if (const Value* p = doc.object_at("properties")) cwa = p->find("cwa");
  if (!cwa) cwa = doc.find("cwa");
  const auto office = cwa ? cwa->string() : std::nullopt;
  if (!office) return std::nullopt;
  return std::string(*office);
}

std::optional<std::string> newest_product_id(const Value& doc) {
  const Value::Array* graph = doc.array_at("@graph");
  if (!graph || graph->empty()) return std::nullopt;
  const auto id = graph->front().string_at("id");
  if (!id) return std::nullopt;
  return std::string(*id);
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
  // The issue time must be there, though of any kind; the text must be a text.
  const Value* issued = doc ? doc->find("issuanceTime") : nullptr;
  const auto text = doc ? doc->string_at("productText") : std::nullopt;
  if (!issued || !text) return base::fail("AFD product has no text");
  return ForecastDiscussion{*office, std::string(issued->string().value_or("")), std::string(*text)};
}

}  // namespace dezova
