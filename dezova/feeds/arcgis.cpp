/*
 * Runs a paged query as a chain of requests in which each body decides whether another follows.
 * Bodies are kept as raw text, and nothing but the limit flag is read from them here.
 */
#include "dezova/feeds/arcgis.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {

std::string arcgis_envelope_text(const LonLatBox& box) {
  return number_text(box.west) + "," + number_text(box.south) + "," + number_text(box.east) + "," +
         number_text(box.north);
}

bool arcgis_transfer_limit_exceeded(std::string_view body) {
  const auto doc = dezova::parse_json_value(body);
  // A body that does not parse leaves this null and so counts as the last page; the loop below
  // still returns it among the pages.
  const base::json::Value* props = doc ? doc->object_at("properties") : nullptr;
  return props && props->boolean_at("exceededTransferLimit").value_or(false);
}

base::Result<std::vector<std::string>> fetch_arcgis_pages(const base::HttpClient& client,
                                                          const ArcgisPageRequest& page_request,
                                                          std::size_t max_pages,
                                                          const std::atomic<bool>* abandon) {
  std::vector<std::string> pages;
  for (std::size_t page = 0; page < max_pages; ++page) {
    // Looked at only between requests, so a download already under way runs to its end first.
    if (abandon && abandon->load()) return base::fail("query abandoned");
    auto body = fetch_feed_text(client, page_request(page));
    if (!body) return base::fail(body.error());
    const bool more = arcgis_transfer_limit_exceeded(*body);
    pages.push_back(std::move(*body));
    if (!more) break;
  }
  return pages;
}

}  // namespace dezova
