#pragma once
// The newest Area Forecast Discussion of the forecast office that serves a
// point, from the weather service's API in three steps: the point's office,
// the office's list of discussions, the newest discussion.

#include <string>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

struct ForecastDiscussion {
  std::string office;  // "OUN", as the API's "cwa" gives it
  std::string issued;  // "issuanceTime" as given, or empty
  std::string text;    // the product text, line breaks kept
  bool operator==(const ForecastDiscussion&) const = default;
};

// Fails with the HTTP client's error of any step, "no cwa for point", "no AFD
// issued for <office>" or "AFD product has no text". Blocks.
base::Result<ForecastDiscussion> fetch_area_forecast_discussion(const base::HttpClient& client, double lat,
                                                                double lon);

}  // namespace dezova
