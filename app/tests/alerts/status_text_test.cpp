// The printed forms of the home status.

#include "app/alerts/status_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gustline::StatusAlert;
using gustline::StatusOutput;
using gustline::StatusReport;

// Sets just the fields that shape the conditions text. Name, place and alerts keep their defaults,
// and an empty optional stands for a value that was not observed.
StatusReport conditions(std::optional<float> temp, std::optional<float> rh, std::optional<float> wind,
                        std::optional<std::string> dir = {}, std::optional<float> gust = {}) {
  StatusReport r;
  r.temp_f = temp;
  r.rh = rh;
  r.wind_kt = wind;
  r.wind_dir = std::move(dir);
  r.gust_kt = gust;
  return r;
}

TEST(StatusText, ConditionsRoundHalfToEvenAndCalmStandsAlone) {
  // The halves tell the rounding rule apart: 12.5 gives 12 and 13.5 gives 14, 72.5 gives 72 and
  // 73.5 gives 74, where rounding halves up would print 13 and 73. A wind of 0.4 rounds to 0 and
  // becomes "calm", which also drops its direction and its gust of 15.
  const std::pair<StatusReport, const char*> cases[] = {
      {conditions(72, 65, 12, "SSW", 20), "72°F 65%rh SSW 12kt G20"},
      {conditions(72, {}, {}), "72°F"},
      {conditions({}, {}, 0.4f, "N", 15), "calm"},
      {conditions({}, {}, 12.5f, "SSW"), "SSW 12kt"},
      {conditions({}, {}, 13.5f, "SSW"), "SSW 14kt"},
      {conditions(72.5f, 73.5f, 5, {}, {}), "72°F 74%rh 5kt"},
      {conditions({}, {}, {}, "N", 30), ""},  // direction and gust without a speed show nothing
  };
  for (const auto& [r, want] : cases) EXPECT_EQ(gustline::format_status_conditions(r), want);
}

TEST(StatusText, AlertLineSignUntilAndDistance) {
  // The last number of each alert picks the sign: 2 and 3 give "‼", 0 and 1 give "⚠". The distance
  // is rounded before it is judged, so 0.6 shows as 1 km while 0.4 becomes 0 and is left out; 12.5
  // gives 12.
  const std::pair<StatusAlert, const char*> cases[] = {
      {{"Tornado Warning", "14:45", 0.0, 2}, "‼ Tornado Warning until 14:45"},
      {{"Tornado Warning", std::nullopt, 0.6, 3}, "‼ Tornado Warning (1 km away)"},
      {{"Flood Watch", std::nullopt, 0.4, 1}, "⚠ Flood Watch"},
      {{"Flood Watch", "09:05", 12.5, 0}, "⚠ Flood Watch until 09:05 (12 km away)"},
  };
  for (const auto& [a, want] : cases) EXPECT_EQ(gustline::format_status_alert_line(a), want);
}

TEST(StatusText, TextLineAndJsonForms) {
  // `away` stands before `home` in the list on purpose: the Line form has to find the report
  // marked as home and not simply take the first.
  StatusReport away = conditions(60, {}, {});
  away.name = "Cabin";
  StatusReport home = conditions(72, 65, 12, "SSW", 20);
  home.name = "Home";
  home.home = true;
  home.station = "KOUN";
  home.alerts = {{"Tornado Warning", "14:45", 0.0, 2}, {"Flood Watch", std::nullopt, 3.0, 0}};
  StatusReport bare;
  bare.name = "Nowhere";
  const std::vector<StatusReport> reports = {away, home, bare};
  EXPECT_EQ(gustline::format_status_output(reports, StatusOutput::Text),
            "Cabin: 60°F\n"
            "Home: 72°F 65%rh SSW 12kt G20 (KOUN)\n"
            "  ‼ Tornado Warning until 14:45\n"
            "  ⚠ Flood Watch (3 km away)\n"
            "Nowhere: no observations\n");
  // The single line leaves out the name and the station, and it shows one of the two alerts that
  // the Text form lists.
  EXPECT_EQ(gustline::format_status_output(reports, StatusOutput::Line),
            "72°F 65%rh SSW 12kt G20 · ‼ Tornado Warning until 14:45\n");
  // No home spot: the first report; no conditions: the alert alone; nothing at all: an empty line.
  StatusReport alert_only = bare;
  alert_only.alerts = {{"Flood Watch", std::nullopt, 0, 0}};
  EXPECT_EQ(gustline::format_status_output({away, bare}, StatusOutput::Line), "60°F\n");
  EXPECT_EQ(gustline::format_status_output({alert_only}, StatusOutput::Line), "⚠ Flood Watch\n");
  // The first report is used even though it has nothing to show. The line stays empty instead of
  // moving on to the 60°F of the second.
  EXPECT_EQ(gustline::format_status_output({bare, away}, StatusOutput::Line), "\n");

  // An empty list has its own result in each form: advice for a reader, a bare line end for the
  // one-line form, and an empty array that a JSON parser still accepts.
  EXPECT_EQ(gustline::format_status_output({}, StatusOutput::Text),
            "no spots configured — add a marker or pass LAT,LON\n");
  EXPECT_EQ(gustline::format_status_output({}, StatusOutput::Line), "\n");
  EXPECT_EQ(gustline::format_status_output({}, StatusOutput::Json), "[]\n");

  StatusReport one = bare;
  one.lat = 35.2;
  one.lon = -97.4;
  one.alerts = {{"Flood Watch", std::nullopt, 3.0, 1}};
  // The comparison covers key order, indentation and the final line end. Values that were not
  // observed appear as null instead of being left out, and the whole distance 3.0 keeps its
  // decimal.
  EXPECT_EQ(gustline::format_status_output({one}, StatusOutput::Json), R"([
  {
    "name": "Nowhere",
    "lat": 35.2,
    "lon": -97.4,
    "home": false,
    "station": null,
    "temp_f": null,
    "dewpoint_f": null,
    "rh": null,
    "wind_kt": null,
    "gust_kt": null,
    "wind_dir": null,
    "pressure_in": null,
    "alerts": [
      {
        "event": "Flood Watch",
        "until": null,
        "distance_km": 3.0,
        "escalation": 1
      }
    ]
  }
]
)");
}

}  // namespace
