// The sounding window's tasks: the observed sounding from a loopback
// upper-air service answering its text-list page (cached in a temporary
// folder), and the one-channel-per-request rule that drops late results.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "app/tasks/sounding_tasks.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

base::SysTime sounding_tasks_at(const char* text) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(text).value());
}

// One line of the service's table: eleven 7-byte columns, blank where absent.
std::string row(std::initializer_list<const char*> cols) {
  std::string s;
  for (const char* c : cols) s += fmt::format("{:>7}", c);
  return s;
}

const std::string kRule(77, '-');

std::string table(int levels, bool knots = true) {
  std::string t =
      "\n" + kRule + "\n" +
      row({"PRES", "HGHT", "TEMP", "DWPT", "RELH", "MIXR", "DRCT", "SKNT", "THTA", "THTE", "THTV"}) + "\n" +
      row({"hPa", "m", "C", "C", "%", "g/kg", "deg", knots ? "knot" : "m/s", "K", "K", "K"}) + "\n" + kRule +
      "\n";
  t += row({"1000.0", "100"}) + "\n";  // below the ground: no temperature
  const char* lines[][8] = {{"970.0", "357", "23.2", "20.1", "83", "15.65", "270", "10"},
                            {"925.0", "770", "20.4", "16.4", "78", "12.70", "180", "20"},
                            {"850.0", "1480", "17.0", "", "", "", "200", "25"},        // no dew point
                            {"700.0", "3120", "7.2", "-2.8", "49", "4.50", "", "30"},  // no direction
                            {"500.0", "5800", "-10.3", "-25.3", "28", "0.80", "250", "50"},
                            {"300.0", "9500", "-36.1", "-50.1", "22", "0.10", "260", "70"},
                            {"250.0", "10700", "-45.0", "-58.0", "21", "0.05", "265", "80"}};
  for (int i = 0; i < levels && i < 7; ++i) {
    const auto& l = lines[i];
    t += row({l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], "300.0", "330.0", "301.0"}) + "\n";
  }
  return t;
}

std::string page(const std::string& body) {
  return "<HTML>\n<TITLE>Radiosonde Data</TITLE>\n<BODY BGCOLOR=\"white\">\n"
         "<H2>72357 OUN Norman Observations at 12Z 20 May 2024</H2>\n<PRE>" +
         body + "</PRE><H3>Station information and sounding indices</H3>\n</BODY></HTML>\n";
}

const UpperAirStation& norman() {
  for (const auto& s : upper_air_stations())
    if (s.number == "72357") return s;
  throw std::runtime_error("no Norman");
}

class ObservedSounding : public ::testing::Test {
 protected:
  test_support::FixtureServer service;
  test_support::TempDir cache;
  std::unique_ptr<base::HttpClient> client;
  std::string body = page(table(7));
  void SetUp() override {
    service.route("GET", "/wsgi/sounding", [this](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{200, {{"content-type", "text/html"}}, body};
    });
    base::HttpClientOptions o;
    o.rewrites = {{"https://weather.uwyo.edu", service.base_url()}};
    client = std::make_unique<base::HttpClient>(o);
  }
};

TEST_F(ObservedSounding, TableLevelsWindsRequestAndCache) {
  const auto s =
      fetch_observed_sounding(*client, norman(), sounding_tasks_at("2024-05-20T13:40:00Z"), cache.path());
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->run_time, sounding_tasks_at("2024-05-20T12:00:00Z"));
  EXPECT_EQ(s->lat, 35.181);
  EXPECT_EQ(s->lon, -97.438);
  EXPECT_EQ(s->forecast_hour, 0);
  ASSERT_EQ(s->levels.size(), 6u);  // no temperature at 1000, no dew point at 850
  EXPECT_EQ(s->levels[0].pressure_hpa, 970.0);
  // From the west at 10 knots: 5.14444 m/s towards the east.
  EXPECT_NEAR(s->levels[0].u_ms, 5.14444, 1e-12);
  EXPECT_NEAR(s->levels[0].v_ms, 0.0, 1e-9);
  EXPECT_NEAR(s->levels[1].v_ms, 20 * 0.514444, 1e-9);  // from the south
  EXPECT_EQ(s->levels[2].pressure_hpa, 700.0);
  EXPECT_EQ(s->levels[2].u_ms, 0.0);  // no direction: calm
  EXPECT_EQ(s->levels[2].dewpt_c, -2.8);

  const auto reqs = service.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].query, "datetime=2024-05-20+12%3A00%3A00&id=72357&src=UNKNOWN&type=TEXT%3ALIST");
  EXPECT_EQ(reqs[0].header("user-agent"), std::string(dezova::kWeatherUserAgent));

  // The table is cached whole, and the next request reads it without asking.
  const auto file = cache.path() / "raob" / "72357-2024052012.txt";
  EXPECT_EQ(test_support::slurp(file), table(7));
  const auto again =
      fetch_observed_sounding(*client, norman(), sounding_tasks_at("2024-05-20T23:59:59Z"), cache.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->levels, s->levels);
  EXPECT_EQ(service.request_count(), 1u);
  // 11:59 is the 00 Z sounding: another file, another request.
  ASSERT_TRUE(
      fetch_observed_sounding(*client, norman(), sounding_tasks_at("2024-05-20T11:59:59Z"), cache.path()));
  EXPECT_EQ(service.requests().back().query_param("datetime"), "2024-05-20 00:00:00");
}

TEST_F(ObservedSounding, ShortTablesAndMissingPagesAreErrorsAndNotCached) {
  body = page(table(5));  // four usable levels
  const auto s =
      fetch_observed_sounding(*client, norman(), sounding_tasks_at("2024-05-20T12:00:00Z"), cache.path());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "sounding for Norman, OK at 2024-05-20 12Z has only 4 usable levels");
  EXPECT_FALSE(std::filesystem::exists(cache.path() / "raob" / "72357-2024052012.txt"));
  body = page(table(7));
  EXPECT_TRUE(
      fetch_observed_sounding(*client, norman(), sounding_tasks_at("2024-05-20T12:00:00Z"), cache.path()));
  EXPECT_EQ(service.request_count(), 2u);

  body = "<HTML><P>Can't get 71169 SOUNDING.</P></HTML>";
  const UpperAirStation& unnamed = upper_air_stations()[14];
  ASSERT_EQ(unnamed.number, "71169");
  const auto none =
      fetch_observed_sounding(*client, unnamed, sounding_tasks_at("2024-05-20T12:00:00Z"), std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no sounding for  at 2024-05-20 12Z");
}

TEST(SoundingTable, UnitsColumnsAndLimits) {
  // Without a unit line naming knots, speeds are metres per second.
  const auto ms = parse_sounding_table(table(7, false));
  ASSERT_EQ(ms.size(), 6u);
  EXPECT_NEAR(ms[0].u_ms, 10.0, 1e-12);
  // A line of exactly 28 bytes is a level with calm wind; pressures outside
  // 1..1100 hPa are skipped.
  const std::string t = row({"990.0", "100", "25.0", "20.0"}) + "\n" + row({"0.5", "1", "-80.0", "-90.0"}) +
                        "\r\n" + row({"1200.0", "1", "30.0", "20.0"}) + "\n" +
                        row({"--", "1", "30.0", "20.0"});
  const auto l = parse_sounding_table(t);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], (dezova::SoundingLevel{990.0, 25.0, 20.0, 0.0, 0.0}));
  EXPECT_EQ(upper_air_stations().front().number, "70026");
  EXPECT_EQ(upper_air_stations().back().number, "91285");
}

TEST(SoundingRequestsSlot, OnlyTheNewestRequestIsHeard) {
  SoundingRequests slot;
  const auto first = slot.start();
  const auto second = slot.start();
  // The older task finishes last; its message is dropped.
  EXPECT_TRUE(second->send(std::string("newer")));
  EXPECT_FALSE(first->send(std::string("older")));
  const auto m = slot.poll();
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<std::string>(*m), "newer");
  EXPECT_FALSE(slot.poll());

  // A task sends its failure as text.
  base::HttpClientOptions o;
  o.rewrites = {{"https://weather.uwyo.edu", "http://127.0.0.1:9"}};
  const base::HttpClient dead(o);
  const auto tx = slot.start();
  run_observed_sounding_task(tx, std::nullopt, dead, upper_air_stations()[0],
                             sounding_tasks_at("2024-05-20T12:00:00Z"));
  const auto err = slot.poll();
  ASSERT_TRUE(err);
  EXPECT_FALSE(std::get<std::string>(*err).empty());
}

}  // namespace
}  // namespace gustline
