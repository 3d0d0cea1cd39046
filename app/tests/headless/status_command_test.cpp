// --status through the executable against loopback weather services: the
// alerts list with its zones, the point's stations and their observations,
// and the radar text server (which has no storm tables here).

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "test-support/alerts_service.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/spot_weather.hpp"
#include "test-support/temp_home.hpp"

namespace {

class StatusCommand : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::TempDir home;
  test_support::FixtureServer server;
  int observation_status = 200;

  void SetUp() override {
    test_support::serve_spot_weather(server, [this] { return observation_status; });
  }
  std::map<std::string, std::string> env(std::string target = "") {
    if (target.empty()) target = server.base_url();
    return {{"GUSTLINE_TEST_NOW", "2024-05-07T02:50:00Z"},
            {"GUSTLINE_TEST_REWRITE",
             fmt::format("https://api.weather.gov={0},https://tgftp.nws.noaa.gov={0}", target)},
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home.path() / "config").string()},
            {"XDG_CACHE_HOME", (home.path() / "cache").string()},
            {"XDG_DATA_HOME", (home.path() / "data").string()},
            {"XDG_STATE_HOME", (home.path() / "state").string()},
            {"TZ", "UTC"}};
  }
  test_support::ProgramResult run(std::vector<std::string> args, std::string target = "") {
    return test_support::run_gustline(args, dir.path(), env(std::move(target)));
  }
  // Runs to its end, or is killed after a generous wait: a start that hangs
  // fails the case rather than the run.
  int run_bounded(const std::vector<std::string>& args, std::string& err) {
    test_support::RunningProgram p(args, dir.path(), env());
    const int status = p.wait_exit(std::chrono::seconds(120));
    if (status < 0) ::kill(p.pid(), SIGKILL);
    err = p.err();
    return status;
  }
};

TEST_F(StatusCommand, TextLineAndJsonOfAPointInsideATornadoWarning) {
  auto r = run({"--status", "35.2,-97.44"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "35.200,-97.440: 72°F 65%rh SSW 12kt G20 (KOUN)\n"
            "  ‼ Tornado Warning until 03:15\n");

  // The point may stand before or after the form option.
  for (const auto& args : {std::vector<std::string>{"--line", "--status", "35.2,-97.44"},
                           std::vector<std::string>{"--status", "35.2,-97.44", "--line"}}) {
    r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "72°F 65%rh SSW 12kt G20 · ‼ Tornado Warning until 03:15\n");
  }

  r = run({"--status", "--json", "35.2,-97.44", "--line"});  // JSON wins
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"([
  {
    "name": "35.200,-97.440",
    "lat": 35.2,
    "lon": -97.44,
    "home": true,
    "station": "KOUN",
    "temp_f": 71.96,
    "dewpoint_f": 60.08,
    "rh": 65.3,
    "wind_kt": 11.987041,
    "gust_kt": 20.0,
    "wind_dir": "SSW",
    "pressure_in": 29.921253,
    "alerts": [
      {
        "event": "Tornado Warning",
        "until": "03:15",
        "distance_km": 0.0,
        "escalation": 3
      }
    ]
  }
]
)");
}

TEST_F(StatusCommand, AStationThatFailsLeavesTheSpotWithoutObservations) {
  observation_status = 500;
  auto r = run({"--status", "35.2,-97.44"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "35.200,-97.440: no observations\n  ‼ Tornado Warning until 03:15\n");
  // Without a point: the default radar site, KTLX, itself inside the warning;
  // with no conditions the line is the alert alone.
  r = run({"--status", "--line"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "‼ Tornado Warning until 03:15\n");
}

// PLACES as the help gives them: a radar site is reported as itself (it
// was the default's status instead); a place the job cannot find, or a
// point off the earth, ends it with status 2 naming it before anything is asked.
TEST_F(StatusCommand, ASiteIsReportedAndAPlaceThatIsNoneIsRefused) {
  for (const char* site : {"KTLX", "ktlx"}) {
    const auto r = run({"--status", site});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("KTLX: ")) << r.out;
  }
  const auto asked = server.request_count();
  struct Bad {
    const char* given;
    const char* named;
  };
  for (const Bad& c : {Bad{"ZZZZ", "ZZZZ"}, Bad{"KTLX, nowhere", "nowhere"}, Bad{"91,0", "91,0"},
                       Bad{"35.2,-200", "35.2,-200"}, Bad{"KTLX,", ""}}) {
    SCOPED_TRACE(c.given);
    const auto r = run({"--status", c.given, "--line"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(test_support::lines_of(r.err).back(),
              fmt::format("--status PLACES: '{}' is not a radar site, a LAT,LON point on the earth or a marker's name",
                          c.named));
  }
  EXPECT_EQ(server.request_count(), asked) << "a refused place was looked up";
}

TEST_F(StatusCommand, FeedsDownIsAFailureWithNothingOnStandardOutput) {
  test_support::ReservedPort refused;
  for (const auto& args : {std::vector<std::string>{"--status", "--json", "35.2,-97.44"},
                           std::vector<std::string>{"--status", "--line"}}) {
    const auto r = run(args, "http://127.0.0.1:" + refused.text());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    const std::string last = test_support::lines_of(r.err).back();
    EXPECT_TRUE(
        last.starts_with("status failed: request to https://api.weather.gov/alerts/active failed: "
                         "Failed to connect to 127.0.0.1 port " +
                         refused.text()))
        << r.err;
    // Nothing answered at all: the line says the machine may be offline, as a job's does.
    EXPECT_TRUE(last.ends_with(" (no server answered: is this machine offline?)")) << r.err;
  }
  // The alerts service answering with an error page fails the same way.
  test_support::serve_text(server, "/alerts/active", "<html><body>Service Unavailable</body></html>", 503,
                           "text/html");
  const auto r = run({"--status", "35.2,-97.44"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  // The status is reported, not the page that came with it.
  EXPECT_EQ(test_support::lines_of(r.err).back(),
            "status failed: HTTP status server error (503 Service Unavailable) for url "
            "(https://api.weather.gov/alerts/active)")
      << r.err;
}

}  // namespace

namespace {

// A settings file holding one value 10,000 objects deep (60 KB) once ran the
// salvage out of stack at every start. The status is given, and standard
// error says what was wrong and that the original is kept.
TEST_F(StatusCommand, ASettingsValueNestedTenThousandDeepIsSalvagedAndSaid) {
  std::string text = R"({"default_site": "KTLX", "theme": )";
  for (int i = 0; i < 10000; ++i) text += R"({"a": )";
  text += "1";
  text.append(10000, '}');
  text += "}";
  const auto config = home.path() / "config" / "gustline" / "config";
  std::filesystem::create_directories(config);
  std::ofstream(config / "settings.json", std::ios::binary) << text;
  std::string err;
  ASSERT_EQ(run_bounded({"--status", "--line"}, err), 0) << err;
  EXPECT_NE(err.find("settings parse failed ("), std::string::npos) << err;
  EXPECT_NE(err.find("settings: ignoring `theme`, nested deeper than settings go"), std::string::npos) << err;
  EXPECT_NE(err.find("settings: kept the unreadable file as "), std::string::npos) << err;
}

// A named pipe at any name the program keeps a file under holds nothing up:
// each is passed over, said once, and the status is given as without it.
TEST_F(StatusCommand, APipeAtEachFixedNameIsPassedOverAndSaid) {
  const auto config = home.path() / "config" / "gustline" / "config";
  const auto cache = home.path() / "cache" / "gustline" / "cache";
  const auto state = home.path() / "state" / "gustline";
  const std::vector<std::filesystem::path> pipes = {
      config / "settings.json",      config / "google-tokens.json", config / "sync-state.json",
      config / "imgui.ini",          config / "last-panic.txt",     state / "gustline.log",
      state / "imgui.ini",           cache / "alerts-last.json",    cache / "goto.txt",
      cache / "instance-token"};
  for (const auto& p : pipes) {
    std::filesystem::create_directories(p.parent_path());
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
  }
  std::string err;
  ASSERT_EQ(run_bounded({"--status", "--line"}, err), 0) << err;
  const std::string settings = (config / "settings.json").string();
  EXPECT_NE(err.find("settings: " + settings + " is not a regular file; using defaults"), std::string::npos)
      << err;
  std::size_t said = 0;
  for (std::size_t at = 0; (at = err.find(settings + " is not a regular file", at)) != std::string::npos; ++at)
    ++said;
  EXPECT_EQ(said, 1u) << err;
  for (const auto& p : pipes) EXPECT_TRUE(std::filesystem::is_fifo(p)) << p << " was replaced by a status run";
}

}  // namespace
