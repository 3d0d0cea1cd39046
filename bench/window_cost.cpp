// What the real window costs as a user sees it, for the window executables
// named on the command line, run in turn within one run: the KLOT volume
// from a loopback archive store, the storm day's alerts (bench/storm_day.hpp)
// in the alert snapshot the window starts with, and per case 60 s (or the
// seconds given) of the process's CPU from /proc, the rasteriser's threads
// included. The window is pinned to two cores (taskset) and draws on Mesa's
// software rasteriser; run under xvfb-run. Cases: the pointer still with the
// storm day's warnings in view and with no warnings, the pointer moving
// slowly over the map (xdotool, 4 points every 40 ms) with and without them.
//
//   window_cost [--seconds N] [--rounds N] LABEL=/path/to/gustline ...

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/rfc3339.hpp"
#include "bench/storm_day.hpp"
#include "dezova/feeds/alerts/snapshot.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/process_cpu.hpp"
#include "test-support/run_program.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& err) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 9) != "GUSTLINE_") envs.emplace_back(*e);
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : envs) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

void run_quiet(const std::vector<std::string>& argv) {
  const pid_t pid = spawn(argv, {}, "/dev/null");
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
}

struct Case {
  const char* name;
  bool alerts;
  bool pointer_moves;
};

// One window on the storm day for one case; the share of a core.
std::optional<double> measure(const std::string& exe, const Case& c, const std::string& klot, int seconds) {
  test_support::TempDir home;
  test_support::ObjectStoreServer store{{"unidata-nexrad-level2"}};
  store.put("unidata-nexrad-level2", "2026/12/15/KLOT/KLOT20261215_175842_V06", klot,
            *base::parse_rfc3339("2026-12-15T17:59:30Z"));
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  settings.seeded_workspaces = true;
  const auto config = home.path() / "config" / "gustline" / "config";
  const auto cache = home.path() / "cache" / "gustline" / "cache";
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(cache);
  if (!gustline::try_save_settings_in(config, settings)) return std::nullopt;
  // The snapshot's alerts are current: their ends lie ahead of the clock.
  auto alerts = gustline::bench::storm_day_alerts();
  for (auto& f : alerts)
    if (f.alert) f.alert->expires = std::chrono::time_point_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now() + std::chrono::hours(6));
  if (c.alerts) dezova::write_alert_snapshot(cache, alerts);

  std::map<std::string, std::string> env{
      {"XDG_CONFIG_HOME", (home.path() / "config").string()},
      {"XDG_CACHE_HOME", (home.path() / "cache").string()},
      {"XDG_DATA_HOME", (home.path() / "data").string()},
      {"GUSTLINE_TEST_INSTANCE_PORT", std::to_string(test_support::free_loopback_port())},
      {"GUSTLINE_TEST_NOW", "2026-12-15T18:00:00Z"},
      {"LIBGL_ALWAYS_SOFTWARE", "1"},
      {"GUSTLINE_TEST_REWRITE",
       "https://unidata-nexrad-level2.s3.amazonaws.com=" + store.server().base_url() + "/unidata-nexrad-level2," +
           std::string(gustline::vector_tile_host()) + "=http://127.0.0.1:" +
           std::to_string(test_support::free_loopback_port())},
  };
  const auto err = home.path() / "window.err";
  const pid_t pid = spawn({"taskset", "-c", "0,1", exe, "gustline://goto/KLOT,-88.08,41.6,7"}, env, err);
  if (pid <= 0) return std::nullopt;
  // The volume comes in and the window settles: 20 s, then the pointer.
  std::this_thread::sleep_for(20s);
  run_quiet({"xdotool", "mousemove", c.pointer_moves ? "400" : "5", c.pointer_moves ? "400" : "795"});
  std::this_thread::sleep_for(2s);
  // A look at what the case shows, when asked for.
  if (const char* shots = std::getenv("WINDOW_COST_SHOTS"))
    run_quiet({"import", "-window", "root", fmt::format("{}/{}-{}.png", shots, c.alerts ? "warnings" : "plain",
                                                           c.pointer_moves ? "moving" : "still")});
  const auto cpu0 = test_support::process_cpu_seconds(pid);
  const auto t0 = std::chrono::steady_clock::now();
  const auto end = t0 + std::chrono::seconds(seconds);
  int step = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (c.pointer_moves) {
      const int x = 400 + (step % 120) * 4;
      run_quiet({"xdotool", "mousemove", std::to_string(x), "400"});
      ++step;
      std::this_thread::sleep_for(40ms);
    } else {
      std::this_thread::sleep_for(1s);
    }
  }
  const auto cpu1 = test_support::process_cpu_seconds(pid);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!cpu0 || !cpu1) return std::nullopt;
  return (*cpu1 - *cpu0) / wall;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60, rounds = 1;
  std::vector<std::pair<std::string, std::string>> exes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (const auto eq = a.find('='); eq != std::string::npos) {
      exes.emplace_back(a.substr(0, eq), a.substr(eq + 1));
    }
  }
  if (exes.empty()) {
    std::fprintf(stderr, "usage: window_cost [--seconds N] [--rounds N] LABEL=/path/to/gustline ...\n");
    return 2;
  }
  const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
  if (!path) {
    std::fprintf(stderr, "shared data level2/KLOT20220317_000842_V06 not found\n");
    return 1;
  }
  const std::string klot = test_support::slurp(*path);
  if (gustline::bench::storm_day_alerts().empty()) {
    std::fprintf(stderr, "the alerts fixture did not load\n");
    return 1;
  }
  const Case cases[] = {
      {"pointer still, warnings", true, false},
      {"pointer still, no warnings", false, false},
      {"pointer moving, no warnings", false, true},
      {"pointer moving, warnings", true, true},
  };
  for (int r = 0; r < rounds; ++r)
    for (const Case& c : cases)
      for (const auto& [label, exe] : exes) {
        const auto share = measure(exe, c, klot, seconds);
        std::printf("%-28s %-10s %s\n", c.name, label.c_str(),
                    share ? fmt::format("{:.1f} % of a core", *share * 100).c_str() : "failed");
        std::fflush(stdout);
      }
  return 0;
}
