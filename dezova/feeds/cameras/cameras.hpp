#pragma once
// Camera sites for the map: the aviation weather cameras, a public webcam
// directory (with the user's key) and the state road cameras. Addresses the
// services hand over (stills, streams, pages) are kept only when they are
// http or https addresses. Boxes are west, south, east, north in degrees.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

namespace service {
inline constexpr std::string_view kWeatherCamsApi = "https://weathercams.faa.gov/api";
inline constexpr std::string_view kWeatherCamsSite = "https://weathercams.faa.gov/";
inline constexpr std::string_view kWebcamDirectory = "https://api.windy.com";
inline constexpr std::string_view kRoadCameras = "https://cwwp2.dot.ca.gov";
}  // namespace service

inline constexpr std::string_view kDotcamsLogTarget = "dezova::dotcams";

struct Webcam {
  std::string name;
  std::string direction;
  std::optional<std::string> image_url;
  std::optional<float> bearing;
  std::uint64_t id = 0;
  bool out_of_order = false;
  bool operator==(const Webcam&) const = default;
};

struct WebcamSite {
  std::string name;
  std::string identifier;
  std::string icao;
  std::string region;
  std::vector<Webcam> cameras;  // never empty
  std::optional<std::string> link;
  std::uint64_t id = 0;
  double lat = 0;
  double lon = 0;
  bool operator==(const WebcamSite&) const = default;
};

// The aviation weather camera sites of the box. Only the exchange fails;
// unreadable content is an empty list.
base::Result<std::vector<WebcamSite>> fetch_faa_weathercams(const base::HttpClient& client, double west,
                                                            double south, double east, double north);
std::vector<WebcamSite> read_faa_weathercams(std::string_view text);

// The directory's sites, one camera each. An empty key fails at once with
// "no Windy API key"; the key travels in a header and never reaches a log.
base::Result<std::vector<WebcamSite>> fetch_windy_webcams(const base::HttpClient& client,
                                                          std::string_view key, double west, double south,
                                                          double east, double north);
std::vector<WebcamSite> parse_webcam_directory(std::string_view bytes);

// The webcam layer: the aviation cameras, then the directory's when a key is
// set; a failing source is reported through `report_failure(name, error)`
// and costs only its own sites.
using SourceFailure = void (*)(std::string_view name, const std::string& error);
std::vector<WebcamSite> fetch_webcam_layer(const base::HttpClient& client, std::string_view windy_key,
                                           double west, double south, double east, double north,
                                           SourceFailure report_failure);

struct TrafficCamera {
  std::string id;  // "Caltrans D7:12"
  std::string source;
  std::string location_name;
  std::string nearby_place;
  std::optional<std::string> stream_url;
  std::optional<std::string> image_url;
  double lat = 0;
  double lon = 0;
  bool operator==(const TrafficCamera&) const = default;
};

// The road cameras inside the box, district by district; never fails (a
// district that fails is logged under dezova::dotcams and skipped). A box
// away from the state makes no request.
std::vector<TrafficCamera> fetch_dot_cameras(const base::HttpClient& client, double west, double south,
                                             double east, double north);
std::vector<TrafficCamera> read_dot_cameras(std::string_view text, std::string_view label);

}  // namespace dezova
