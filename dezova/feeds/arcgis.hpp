#pragma once
// Paged queries of ArcGIS feature services: the services answer at most a
// page of features at a time and flag in each GeoJSON page whether more
// records lie behind it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/hazard_services.hpp"

namespace dezova {

// An area in degrees.
struct LonLatBox {
  double west = 0, south = 0, east = 0, north = 0;
};

// The box as a query envelope: the four numbers west, south, east, north
// joined by ",", each the shortest text that reads back to the same value.
std::string arcgis_envelope_text(const LonLatBox& box);

// True only when the page is a JSON object whose "properties" object holds
// "exceededTransferLimit": true; every other body says no more records.
bool arcgis_transfer_limit_exceeded(std::string_view body);

// The request of page k (numbered from 0).
using ArcgisPageRequest = std::function<FeedRequest(std::size_t page)>;

// The bodies of a query's pages, asked one after another: the next page only
// while the last one flags more records and fewer than `max_pages` were asked.
// Any page's failure (transport, status 400 to 599) is the result and the
// pages before it are dropped. When `abandon` turns true, no further page is
// asked and the query fails "query abandoned".
base::Result<std::vector<std::string>> fetch_arcgis_pages(const base::HttpClient& client,
                                                          const ArcgisPageRequest& page_request,
                                                          std::size_t max_pages,
                                                          const std::atomic<bool>* abandon = nullptr);

}  // namespace dezova
