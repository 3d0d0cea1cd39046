/*
 * Passes the two fetches on to the outlook feed and returns its features or error unchanged.
 */
#include "app/tasks/layer_outlook_arms.hpp"

#include <fmt/core.h>

#include "dezova/feeds/outlooks/spc.hpp"

namespace gustline::layer_arms {

base::Result<std::vector<dezova::GeoFeature>> spc_outlook(const base::HttpClient& client, std::uint8_t day,
                                                          std::uint8_t category) {
  // The cast below would accept any byte, so one past Hail is refused here, before a fetch starts.
  if (category > static_cast<std::uint8_t>(dezova::OutlookCategory::Hail))
    return base::fail(fmt::format("unknown outlook category {}", category));
  return dezova::fetch_spc_outlooks(client, day, static_cast<dezova::OutlookCategory>(category));
}

base::Result<std::vector<dezova::GeoFeature>> mesoscale_discussions(const base::HttpClient& client) {
  return dezova::fetch_mesoscale_discussions(client);
}

}  // namespace gustline::layer_arms
