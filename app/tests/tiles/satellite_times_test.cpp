// Satellite imagery time steps from a WMTS time domain.

#include "app/tiles/satellite_times.hpp"

#include <gtest/gtest.h>

#include "base/http.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"

namespace gustline {
namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Wraps the given text in a WMTS domain answer. The root element's name begins with the name of
// the element that holds the times, so a search for the opening characters alone, without the
// closing bracket, would stop at the root.
std::string domain(std::string_view text) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Domains xmlns="http://demo.geo-solutions.it/share/wmts-multidim/wmts_multi_dimensional.xsd" version="1.1">
  <SpaceDomain><BoundingBox CRS="EPSG:3857" maxx="20037508.3" maxy="20037508.3" minx="-20037508.3" miny="-20037508.3"/></SpaceDomain>
  <DimensionDomain>
    <ows:Identifier xmlns:ows="http://www.opengis.net/ows/1.1">time</ows:Identifier>
    <Domain>)") +
         std::string(text) + R"(</Domain>
    <Size>1</Size>
  </DimensionDomain>
</Domains>
)";
}

// Text makes failures readable. For the whole-second UTC times used here it also sorts in time
// order, which the sortedness check relies on.
std::vector<std::string> texts(const std::vector<base::UtcTime>& times) {
  std::vector<std::string> out;
  for (auto t : times) out.push_back(base::format_rfc3339_precise(t));
  return out;
}

TEST(SatelliteTimes, IntervalsAndSingleTimes) {
  struct Case {
    std::string_view domain;
    std::size_t count;
    std::string_view first, last;
  };
  // Both ends of an interval count, so one hour at PT10M gives 7 times. Ten hours would give 61,
  // but only the newest 48 are kept: 47 steps of 10 minutes back from 10:00 is 02:10. An end that
  // falls between steps is not added, so 00:25 stops at 00:20. Overlapping intervals are merged
  // without duplicates, and malformed entries yield nothing.
  const Case cases[] = {
      {"2024-05-01T00:00:00Z/2024-05-01T01:00:00Z/PT10M", 7, "2024-05-01T00:00:00Z", "2024-05-01T01:00:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T10:00:00Z/PT10M", 48, "2024-05-01T02:10:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T02:00:00Z/PT1H", 3, "2024-05-01T00:00:00Z", "2024-05-01T02:00:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T00:05:00Z/PT0M", 6, "2024-05-01T00:00:00Z", "2024-05-01T00:05:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T00:05:00Z/PT-5M", 6, "2024-05-01T00:00:00Z", "2024-05-01T00:05:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T00:30:00Z/PT30S", 4, "2024-05-01T00:00:00Z", "2024-05-01T00:30:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T00:30:00Z/P1D", 4, "2024-05-01T00:00:00Z", "2024-05-01T00:30:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T00:25:00Z/PT10M", 3, "2024-05-01T00:00:00Z", "2024-05-01T00:20:00Z"},
      {" 2024-05-01T00:10:00Z ", 1, "2024-05-01T00:10:00Z", "2024-05-01T00:10:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T00:20:00Z/PT10M, 2024-05-01T00:10:00Z/2024-05-01T00:40:00Z/PT10M", 5,
       "2024-05-01T00:00:00Z", "2024-05-01T00:40:00Z"},
      {"2024-05-01T00:00:00Z/2024-05-01T00:20:00Z,2024-05-01T00:30:00Z/x/PT10M,a/b/c/d", 0, "", ""},
      // Eighty years at one minute: only the newest 48 are walked.
      {"1950-01-01T00:00:00Z/2030-01-01T00:00:00Z/PT1M", 48, "2029-12-31T23:13:00Z", "2030-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    const auto got = texts(parse_satellite_domain(domain(c.domain)));
    ASSERT_EQ(got.size(), c.count) << c.domain;
    // An empty list has no front or back to compare, and calling them on an empty vector is
    // undefined.
    if (c.count == 0) continue;
    EXPECT_EQ(got.front(), c.first) << c.domain;
    EXPECT_EQ(got.back(), c.last) << c.domain;
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  }
  EXPECT_TRUE(parse_satellite_domain("<html><body>Service Unavailable</body></html>").empty());
  // Without the closing tag the element may have been cut off, so even a complete time inside it
  // is not used.
  EXPECT_TRUE(parse_satellite_domain("<Domain>2024-05-01T00:10:00Z").empty());
}

TEST(SatelliteTimes, PeriodSteps) {
  // Three results are possible. A whole number of minutes or hours is converted to minutes, so
  // PT+2H gives 120. A readable number below one becomes 1, which keeps the walk through an
  // interval moving forward. Whatever cannot be read, including seconds, days, fractions and a
  // lower-case unit, falls back to 10. The long minute count does not fit in 64 bits. The long
  // hour count does fit, but 153722867280912931 times 60 is 9223372036854775860, just above the
  // signed 64-bit maximum of 9223372036854775807.
  const std::pair<std::string_view, std::int64_t> cases[] = {{"PT10M", 10},
                                                             {"PT1H", 60},
                                                             {"PT+2H", 120},
                                                             {"PT-5M", 1},
                                                             {"PT0M", 1},
                                                             {"PTM", 10},
                                                             {"PT+M", 10},
                                                             {"PT+-5M", 10},
                                                             {"PT5S", 10},
                                                             {"P1D", 10},
                                                             {"PT1.5H", 10},
                                                             {"PT99999999999999999999M", 10},
                                                             {"PT153722867280912931H", 10},
                                                             {"PT20m", 10},
                                                             {"PT15M", 15}};
  for (const auto& [period, want] : cases) EXPECT_EQ(satellite_step_minutes(period), want) << period;
}

TEST(SatelliteTimes, FetchAsksForTheLayerDomainWithTheBrowserAgent) {
  test_support::FixtureServer server;
  server.route_prefix("GET", "/wmts/", [](const FixtureRequest&) {
    return FixtureResponse{
        200, {{"Content-Type", "text/xml"}}, domain("2024-05-01T00:00:00Z/2024-05-01T00:20:00Z/PT10M")};
  });
  // The client is given its own agent name so that the header check below can tell whether the
  // fetch replaced it.
  const base::HttpClient client(
      test_support::rewritten_client_options({{std::string(gibs_host()), server.base_url()}}, "shared-agent/1"));
  auto tx = base::make_channel<std::vector<base::UtcTime>>();
  // The quarter second is deliberate input: the requested path below must show the start as a
  // whole second, without the fraction.
  const auto start = base::parse_rfc3339_strict("2024-05-01T00:00:00.250Z").value();
  const auto end = base::parse_rfc3339_strict("2024-05-01T06:00:00Z").value();
  fetch_satellite_times(tx, client, BasemapKind::goes_east_ir, start, end);
  // The result is already in the channel when the call returns, so no waiting is needed. The whole
  // list arrives as one message, here with the times 00:00, 00:10 and 00:20.
  ASSERT_EQ(tx->size(), 1u);
  EXPECT_EQ(tx->try_recv()->size(), 3u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(
      requests[0].path,
      "/wmts/epsg3857/best/1.0.0/GOES-East_ABI_Band13_Clean_Infrared/default/GoogleMapsCompatible_Level6/"
      "-180,-90,180,90/2024-05-01T00:00:00Z--2024-05-01T06:00:00Z.xml");
  EXPECT_TRUE(requests[0].header("user-agent")->starts_with("Mozilla/5.0 (compatible; gustline/0.0; +"));

  // Not a GOES kind: an empty list without any request.
  fetch_satellite_times(tx, client, BasemapKind::osm, start, end);
  // A list is sent even when there is nothing to fetch, so a receiver waiting for an answer still
  // gets one. The request count stays at the one from the first fetch.
  ASSERT_EQ(tx->size(), 1u);
  EXPECT_TRUE(tx->try_recv()->empty());
  EXPECT_EQ(server.request_count(), 1u);
}

}  // namespace
}  // namespace gustline
