// What the real window costs as a user sees it, for the window executables
// named on the command line, run in turn within one run, case by case: the
// KLOT volume (six of them, five minutes apart, for the loop, each but the
// newest without a wedge of radials of its own) from a loopback
// archive store, the alerts service played by a loopback server with the
// alerts fixture's warnings moved over the view, and per case 60 s (or the
// seconds given) of the process's CPU from /proc, the rasteriser's threads
// included, and its resident memory at the end. The window is pinned to two
// cores (taskset; 0,1 unless --cores names others) and draws on Mesa's
// software rasteriser; run under xvfb-run. Cases: one pane with the warnings in view and the pointer still;
// the same with the alerts layer switched off; four panes with the warnings;
// the pointer moving slowly over the map (xdotool, 4 px every 40 ms) with the
// alerts layer off and on; the 6-frame loop playing (R) with it off and on,
// and with the composite reflectivity (derived from each frame's volume) on.
//
// With --frames it times frames instead, from the window's own log
// (GUSTLINE_TEST_FRAME_TIMES: each painted frame waits for the GPU, so its
// time includes the rasteriser's painting): a moment switch (2, then 1), a
// tilt switch (PageUp, then PageDown), a pan by a pointer drag (8 px every
// 40 ms) and the 6-frame loop playing, each the frames drawn within 2 s of
// each input (a switch's until 2 s after its first map redraw, since its
// image is built off the frame; the loop's over 6 s), as their count, median
// and longest and the count over 50 ms; and, while the loop's volumes come
// in with the pointer on the map, the frame thread's own work per frame. The
// first site chosen, the wait from
// the site to its first sweep on screen beside the volume's download and
// decode, from the same log, is told for each window too; then the loop with
// the composite on (F6), its frames once every frame's composite was there,
// and a link handed over by a second start (to a radar the store does not
// hold): from the hand-off's start and from its end to the window's first
// listing of that radar. There --only picks
// the alerts setting ("warnings" or "alerts off"); the windows of a round
// run in the order named.
//
// With --link it only hands a link to each window (started on KLOT, settled
// for 20 s), as the last of the --frames cases does.
//
// With --start it times fresh starts with a link to KLOT (--rounds of them
// a window, the windows alternating): from the spawn to the first frame
// drawn and to the first sweep on screen, read off the window's log as it
// grows, beside the volume's download and decode from the same log, and the
// first frames' times (with their painting) before the sweep; then, the
// window closed, its peer through the same loopback store: the executable's
// headless job rendering the newest KLOT volume (`--headless OUT.png KLOT`,
// a process of its own on the same cores, a cache folder of its own), from
// its spawn to its picture on disk, and the window's first sweep over it;
// and the phases of the window's start as its log tells them, where it does.
//
// With --loop it times the 6-frame loop's step in each window (the pointer
// off the map, every frame fetched and shown once first): the frames drawn
// in --seconds (default 60 here too) as their median and longest, and the
// process's CPU over that span per frame drawn; then the same of the
// cached-texture floor (bench/loop_floor: a window that only draws one of six
// textures uploaded at its start, stepping at the loop's pace, on the same
// cores), and each window's step over the floor's, wall and CPU.
//
// With --memory it tells what a loop's volumes hold: the bytes one decoded
// KLOT volume takes on this process's heap (its gate words, and the part of
// them held up to each moment's last echo), then for each window of a
// 30-frame loop (30 distinct volumes) its resident memory settled on the
// newest volume, after the replay (R) has fetched every frame and played a
// round, and after a round with the composite on, and of the growth the
// share per cached volume.
//
//   window_cost [--frames | --link | --start | --loop | --memory] [--seconds N] [--rounds N] [--only SUBSTRING]
//               [--cores LIST] LABEL=/path/to/gustline ...
//
// e.g. (release builds of before and after; the machine otherwise quiet):
//   xvfb-run -a -s "-screen 0 1280x800x24" build/release/bench/window_cost --start --rounds 3 \
//     before=build/before/gustline after=build/release/gustline

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/actions/key_actions.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/rfc3339.hpp"
#include "bench/storm_day.hpp"
#include "dezova/feeds/feed.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/volume/decode.hpp"
#include "radar-archive/volume/records.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/http_server.hpp"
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
  bool alerts_layer = true;
  bool pointer_moves = false;
  bool four_panes = false;
  bool loop = false;
  bool composite = false;  // the derived composite reflectivity on (F6)
};

constexpr gustline::LogicalKey kFourPanesKey = gustline::LogicalKey::F2, kAlertsLayerKey = gustline::LogicalKey::F4,
                               kCompositeKey = gustline::LogicalKey::F6;
constexpr int kLoopFrames = 6;
constexpr const char* kNow = "2026-12-15T18:00:00Z";
// The cores the window runs on (taskset's list).
std::string g_cores = "0,1";

// The alerts service's documents moved from Oklahoma over KLOT, their times
// moved so that the first was sent ten minutes before the window's clock.
std::string storm_day_alert_text(const std::string& text) {
  using gustline::bench::kStormDayLat;
  using gustline::bench::kStormDayLon;
  const auto from = base::parse_rfc3339("2024-05-06T21:32:00-05:00");
  const auto to = base::parse_rfc3339(kNow);
  const auto shift = *to - std::chrono::minutes(10) - *from;
  const std::regex pair(R"(\[\s*(-\d+\.\d+)\s*,\s*(\d+\.\d+)\s*\])");
  const std::string moved = gustline::bench::replace_matches(text, pair, [](const std::smatch& m) {
    return fmt::format("[{:.4f}, {:.4f}]", std::stod(m[1]) + kStormDayLon, std::stod(m[2]) + kStormDayLat);
  });
  const std::regex stamp(R"re("(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[-+]\d\d:\d\d)")re");
  return gustline::bench::replace_matches(moved, stamp, [&](const std::smatch& m) {
    const auto t = base::parse_rfc3339(m[1].str());
    return t ? "\"" + base::format_rfc3339(*t + shift) + "\"" : m.str();
  });
}

void serve_storm_day_alerts(test_support::FixtureServer& server) {
  test_support::serve_text(server, "/alerts/active", storm_day_alert_text(test_support::alerts_fixture("active.geojson")));
  for (const auto& [path, file] : {std::pair{"/zones/forecast/OKZ025", "zone-okz025.json"},
                                   {"/zones/fire/OKZ025", "zone-fire-okz025.json"},
                                   {"/zones/forecast/OKZ026", "zone-okz026.json"}})
    test_support::serve_text(server, path, storm_day_alert_text(test_support::alerts_fixture(file)));
}

gustline::Binding key_to(gustline::LogicalKey key, gustline::PaletteAction action) {
  gustline::Binding b;
  b.shortcut.logical_key = key;
  b.action = gustline::binding_action::Palette{std::move(action)};
  return b;
}

void tap(const char* key) { run_quiet({"xdotool", "key", key}); }

// The loop's frame `i` of the volume: the first left whole, each later one
// without its i-th record of radials (a wedge of the lowest tilt), so every
// frame shows a sweep of its own, as a real loop does.
std::string loop_frame_volume(const std::string& klot, int i) {
  const radar_archive::ByteView bytes(reinterpret_cast<const std::uint8_t*>(klot.data()), klot.size());
  const auto records = i > 0 && bytes.size() > radar_archive::kVolumeHeaderBytes
                           ? radar_archive::volume_records(bytes)
                           : radar_archive::RadarResult<std::vector<radar_archive::VolumeRecord>>{};
  if (!records || std::size_t(i) >= records->size()) return klot;
  std::string out = klot.substr(0, radar_archive::kVolumeHeaderBytes);
  for (std::size_t k = 0; k < records->size(); ++k)
    if (k != std::size_t(i)) out.append(reinterpret_cast<const char*>((*records)[k].data()), (*records)[k].size());
  return out;
}

struct Measured {
  double share = 0;       // of one core
  double rss_mb = 0;      // at the end
  std::size_t fetched = 0;  // volumes downloaded
};

// The storm day's window: the KLOT volumes in a loopback archive store, the
// warnings from a loopback alerts service, its own folders; open while it lives.
class StormDayWindow {
 public:
  // `site` is the radar the window's link points its pane at.
  // `loop_frames` volumes are served, and the loop holds as many.
  StormDayWindow(const std::string& exe, const std::string& klot, bool frame_times, const char* site = "KLOT",
                 int loop_frames = kLoopFrames) {
    const auto volume_at = *base::parse_rfc3339("2026-12-15T17:58:42Z");
    for (int i = loop_frames - 1; i >= 0; --i) {
      const auto at = volume_at - std::chrono::minutes(5 * i);
      keys_.push_back(
          fmt::format("2026/12/15/KLOT/KLOT{:%Y%m%d_%H%M%S}_V06", std::chrono::floor<std::chrono::seconds>(at)));
      store_.put(archive_, keys_.back(), loop_frame_volume(klot, i), at + std::chrono::seconds(48));
    }
    serve_storm_day_alerts(web_);
    gustline::Settings settings = gustline::default_settings();
    settings.setup_done = true;
    settings.seeded_workspaces = true;
    settings.live_loop_frames = static_cast<std::uint64_t>(loop_frames);
    settings.keybinds = gustline::default_keyboard_shortcuts();
    settings.keybinds.push_back(key_to(kFourPanesKey, gustline::palette_action::SetPanes{4}));
    settings.keybinds.push_back(
        key_to(kAlertsLayerKey, gustline::palette_action::ToggleOverlay{gustline::OverlayKind::Alerts}));
    settings.keybinds.push_back(
        key_to(kCompositeKey, gustline::palette_action::ToggleField{gustline::GridOverlayKind::CompositeLocal}));
    const auto config = home_.path() / "config" / "gustline" / "config";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(home_.path() / "cache" / "gustline" / "cache");
    if (!gustline::try_save_settings_in(config, settings)) return;

    std::string rewrites;
    for (const auto& b : {archive_, chunks_})
      rewrites += test_support::ObjectStoreServer::public_url(b) + "=" + store_.server().base_url() + "/" + b + ",";
    rewrites += std::string(dezova::service::kNwsApi) + "=" + web_.base_url() + ",";
    rewrites += std::string(gustline::vector_tile_host()) + "=http://127.0.0.1:" +
                std::to_string(test_support::free_loopback_port());
    env_ = {
        {"XDG_CONFIG_HOME", (home_.path() / "config").string()},
        {"XDG_CACHE_HOME", (home_.path() / "cache").string()},
        {"XDG_DATA_HOME", (home_.path() / "data").string()},
        {"XDG_STATE_HOME", (home_.path() / "state").string()},
        {"GUSTLINE_TEST_INSTANCE_PORT", std::to_string(test_support::free_loopback_port())},
        {"GUSTLINE_TEST_NOW", kNow},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"GUSTLINE_TEST_REWRITE", rewrites},
    };
    if (frame_times) env_["GUSTLINE_TEST_FRAME_TIMES"] = "1";
    err_ = home_.path() / "window.err";
    exe_ = exe;
    started_ = std::chrono::steady_clock::now();
    pid_ = spawn({"taskset", "-c", g_cores, exe, fmt::format("gustline://goto/{},-88.08,41.6,7", site)}, env_, err_);
  }
  ~StormDayWindow() { close(); }
  // Ends the window; the store and the folders stay.
  void close() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // The window's log kept for a look, when asked for.
    if (const char* logs = std::getenv("WINDOW_COST_LOGS")) {
      static int n = 0;
      std::error_code ec;
      std::filesystem::copy_file(err_, fmt::format("{}/window-{}.log", logs, ++n),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
  }
  // The executable's headless job through this store, as a process of its
  // own on the window's cores with a cache folder of its own: the
  // milliseconds from its spawn to its picture on disk (none when it wrote
  // none in 60 s or ended without success).
  std::optional<double> headless_render() {
    static int n = 0;
    const auto folder = home_.path() / fmt::format("headless-{}", ++n);
    std::filesystem::create_directories(folder / "cache");
    const auto out = folder / "klot.png";
    auto env = env_;
    env.erase("GUSTLINE_TEST_FRAME_TIMES");
    env["XDG_CACHE_HOME"] = (folder / "cache").string();
    env["XDG_STATE_HOME"] = (folder / "state").string();
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid =
        spawn({"taskset", "-c", g_cores, exe_, "--headless", out.string(), "KLOT"}, env, folder / "headless.err");
    if (pid <= 0) return std::nullopt;
    std::optional<double> written;
    int status = -1;
    bool ended = false;
    const auto limit = started + 60s;
    while (!ended && std::chrono::steady_clock::now() < limit) {
      // The job writes its picture whole (a rename), so it is there once seen.
      if (!written && std::filesystem::exists(out))
        written = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(1ms);
    }
    if (!ended) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    if (!written && std::filesystem::exists(out))
      written = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the headless job failed: %s\n", test_support::slurp(folder / "headless.err").c_str());
      return std::nullopt;
    }
    return written;
  }
  StormDayWindow(const StormDayWindow&) = delete;
  StormDayWindow& operator=(const StormDayWindow&) = delete;

  pid_t pid() const { return pid_; }
  std::chrono::steady_clock::time_point started() const { return started_; }
  std::string log() const { return test_support::slurp(err_); }
  // A second start with `link`, which hands it to this window and ends:
  // the milliseconds from its start and from its end until the window first
  // asks the store for anything of `site` (none when it never does in 10 s).
  std::pair<std::optional<double>, std::optional<double>> hand_off(const std::string& link, const std::string& site) {
    // Any request of the store that names the site (a listing of its day
    // or of its live chunks).
    const auto asked = [&] {
      std::size_t n = 0;
      for (const auto& r : store_.server().requests()) n += r.target.find(site) != std::string::npos;
      return n;
    };
    const std::size_t asked_before = asked();
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = spawn({"taskset", "-c", g_cores, exe_, link}, env_, home_.path() / "hand-off.err");
    if (pid <= 0) return {};
    std::optional<std::chrono::steady_clock::time_point> ended, listed;
    const auto limit = started + 10s;
    while ((!ended || !listed) && std::chrono::steady_clock::now() < limit) {
      int status = 0;
      if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = std::chrono::steady_clock::now();
      if (!listed && asked() > asked_before) listed = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(1ms);
    }
    if (!ended) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    if (!listed) return {};
    return {ms(started, *listed), ended ? std::optional(ms(*ended, *listed)) : std::nullopt};
  }
  std::size_t volumes_fetched() const {
    std::size_t n = 0;
    for (const auto& k : keys_) n += store_.get_count(archive_, k) > 0;
    return n;
  }

 private:
  std::string archive_{radar_archive::kArchiveBucket}, chunks_{radar_archive::kChunksBucket};
  test_support::TempDir home_;
  test_support::ObjectStoreServer store_{{archive_, chunks_}};
  test_support::FixtureServer web_;
  std::vector<std::string> keys_;
  std::map<std::string, std::string> env_;
  std::string exe_;
  std::filesystem::path err_;
  std::chrono::steady_clock::time_point started_;
  pid_t pid_ = -1;
};

// One window on the storm day for one case.
std::optional<Measured> measure(const std::string& exe, const Case& c, const std::string& klot, int seconds) {
  StormDayWindow window(exe, klot, false);
  const pid_t pid = window.pid();
  if (pid <= 0) return std::nullopt;
  // The volume and the warnings come in and the window settles.
  std::this_thread::sleep_for(20s);
  run_quiet({"xdotool", "mousemove", c.pointer_moves ? "400" : "5", c.pointer_moves ? "400" : "795"});
  if (!c.alerts_layer) tap("F4");
  if (c.four_panes) tap("F2");
  if (c.composite) tap("F6");
  if (c.loop) {
    tap("r");
    // Every frame of the loop fetched and shown once before the count.
    std::this_thread::sleep_for(25s);
  } else if (c.four_panes) {
    std::this_thread::sleep_for(15s);
  }
  std::this_thread::sleep_for(2s);
  // A look at what the case shows, when asked for.
  if (const char* shots = std::getenv("WINDOW_COST_SHOTS")) {
    std::string name = c.name;
    std::ranges::replace_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '-');
    run_quiet({"import", "-window", "root", fmt::format("{}/{}-{}.png", shots, name, std::filesystem::path(exe).parent_path().filename().string())});
  }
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
  const auto rss = test_support::process_rss_bytes(pid);
  if (!cpu0 || !cpu1) return std::nullopt;
  Measured m;
  m.share = (*cpu1 - *cpu0) / wall;
  m.rss_mb = rss ? static_cast<double>(*rss) / (1024.0 * 1024.0) : 0;
  m.fetched = window.volumes_fetched();
  return m;
}

// A painted frame's time, and of it the frame's own work and the painting.
struct FrameTime {
  double ms = 0, frame_ms = 0, paint_ms = 0;
};

// The painted frames' times the log holds from `from` (a byte offset) on.
std::vector<FrameTime> frame_times_in(const std::string& log, std::size_t from) {
  static const std::regex line(R"(frame: ([0-9.]+) ms \(the frame ([0-9.]+) ms, painting ([0-9.]+) ms)");
  std::vector<FrameTime> out;
  const std::string tail = log.substr(std::min(from, log.size()));
  for (auto it = std::sregex_iterator(tail.begin(), tail.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  return out;
}

std::string frame_summary(std::vector<FrameTime> frames) {
  if (frames.empty()) return "no frame";
  std::ranges::sort(frames, {}, &FrameTime::ms);
  const auto over = std::ranges::count_if(frames, [](const FrameTime& f) { return f.ms > 50.0; });
  const FrameTime& longest = frames.back();
  return fmt::format("{:3} frames  median {:6.1f} ms  longest {:6.1f} ms ({:.1f} frame + {:.1f} painting)  over 50 ms {:3}",
                     frames.size(), frames[frames.size() / 2].ms, longest.ms, longest.frame_ms, longest.paint_ms, over);
}

// The frame thread's own work per frame (the painting left out): its longest
// and how many frames spent over 16 ms on it.
std::string own_work_summary(std::vector<FrameTime> frames) {
  if (frames.empty()) return "no frame";
  std::ranges::sort(frames, {}, &FrameTime::frame_ms);
  const auto over = std::ranges::count_if(frames, [](const FrameTime& f) { return f.frame_ms > 16.0; });
  return fmt::format("{:3} frames  own work median {:5.1f} ms  longest {:5.1f} ms  over 16 ms {:3}", frames.size(),
                     frames[frames.size() / 2].frame_ms, frames.back().frame_ms, over);
}

std::optional<double> logged_ms(const std::string& log, const std::regex& pattern) {
  std::smatch m;
  if (!std::regex_search(log, m, pattern)) return std::nullopt;
  return std::stod(m[1]);
}

// The frames of one window through the switches, the pan and the loop, and
// its site-to-sweep wait; a line each.
std::vector<std::pair<std::string, std::string>> measure_frames(const std::string& exe, const std::string& klot,
                                                                bool alerts_layer) {
  std::vector<std::pair<std::string, std::string>> out;
  // The link points at a radar the store does not hold; KLOT is chosen in
  // the site dialog (F3, its filter, its first row) once the window stands.
  StormDayWindow window(exe, klot, true, "KDVN");
  if (window.pid() <= 0) return out;
  // Up to `limit` for the window's log to hold `text` past `from`.
  const auto log_shows = [&](std::size_t from, const char* text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const std::string log = window.log();
      if (log.size() > from && log.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  log_shows(0, "window: first frame drawn", 60s);
  std::this_thread::sleep_for(10s);
  std::size_t before_choice = 0;
  // A pick the dialog missed (it opened late on a loaded machine) is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    tap("F3");
    std::this_thread::sleep_for(1s);
    run_quiet({"xdotool", "mousemove", "590", "124", "click", "1"});
    run_quiet({"xdotool", "type", "KLOT"});
    std::this_thread::sleep_for(500ms);
    // What the dialog showed before its row was clicked, when asked for.
    if (const char* shots = std::getenv("WINDOW_COST_SHOTS"))
      run_quiet({"import", "-window", "root", fmt::format("{}/site-pick-{}.png", shots, attempt)});
    before_choice = window.log().size();
    // The pointer rests on the row for a few frames before the click: a row
    // that lets the star over it take clicks answers only a pointer that was
    // already on it the frame before, as a hand's always is.
    run_quiet({"xdotool", "mousemove", "550", "185"});
    std::this_thread::sleep_for(300ms);
    run_quiet({"xdotool", "click", "1"});
    if (log_shows(before_choice, "radar: KLOT chosen, first sweep on screen", 15s)) break;
    tap("Escape");
    std::this_thread::sleep_for(1s);
  }
  std::this_thread::sleep_for(5s);
  const std::string settled = window.log().substr(before_choice);
  {
    // KLOT's newest volume: its download and decode, and the wait.
    const auto wait = logged_ms(settled, std::regex(R"(radar: KLOT chosen, first sweep on screen after (\d+) ms)"));
    const auto download = logged_ms(settled, std::regex(R"(_V06 downloaded in (\d+) ms)"));
    const auto decode = logged_ms(settled, std::regex(R"(_V06 downloaded in \d+ ms \(\d+ bytes\), decoded in (\d+) ms)"));
    out.emplace_back("site -> first sweep",
                     wait && download && decode
                         ? fmt::format("{:.0f} ms, download {:.0f} + decode {:.0f} ms: {:.2f}x", *wait, *download,
                                       *decode, *wait / (*download + *decode))
                         : std::string("not in the log"));
  }
  run_quiet({"xdotool", "mousemove", "5", "795"});
  if (!alerts_layer) tap("F4");
  std::this_thread::sleep_for(2s);
  // The frames of `span` after `act`; with `redrawn`, of `span` after the
  // first frame that drew the map again (a switch waits for its image, built
  // off the frame, up to 10 s).
  const auto frames_after = [&](const std::function<void()>& act, std::chrono::milliseconds span,
                                bool redrawn = false) {
    const std::size_t from = window.log().size();
    act();
    if (redrawn) log_shows(from, ", map redrawn", 10s);
    std::this_thread::sleep_for(span);
    if (const char* shots = std::getenv("WINDOW_COST_SHOTS")) {
      static int n = 0;
      run_quiet({"import", "-window", "root", fmt::format("{}/frames-{}.png", shots, ++n)});
    }
    const std::string log = window.log();
    // Each frame's line, for a look at what a case drew, when asked for.
    if (std::getenv("WINDOW_COST_VERBOSE")) {
      std::istringstream lines(log.substr(std::min(from, log.size())));
      for (std::string line; std::getline(lines, line);)
        if (line.find("frame:") != std::string::npos) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    return frame_times_in(log, from);
  };
  const auto both = [](std::vector<FrameTime> a, const std::vector<FrameTime>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  out.emplace_back("moment switch (2, 1)",
                   frame_summary(both(frames_after([] { tap("2"); }, 2s, true), frames_after([] { tap("1"); }, 2s, true))));
  out.emplace_back("tilt switch (PgUp, PgDn)",
                   frame_summary(both(frames_after([] { tap("Page_Up"); }, 2s, true),
                                      frames_after([] { tap("Page_Down"); }, 2s, true))));
  out.emplace_back("pan step (drag)", frame_summary(frames_after(
                                          [] {
                                            run_quiet({"xdotool", "mousemove", "640", "400", "mousedown", "1"});
                                            for (int i = 0; i < 25; ++i) {
                                              run_quiet({"xdotool", "mousemove_relative", "--", "8", "0"});
                                              std::this_thread::sleep_for(40ms);
                                            }
                                            run_quiet({"xdotool", "mouseup", "1"});
                                            run_quiet({"xdotool", "mousemove", "5", "795"});
                                          },
                                          2s)));
  // The loop's volumes arrive with the pointer resting on the echoes, so the
  // readout is built over each new sweep: what the frame thread itself
  // spends on a frame while they come in, painting apart.
  run_quiet({"xdotool", "mousemove", "640", "400"});
  std::this_thread::sleep_for(1s);
  const std::size_t arriving = window.log().size();
  tap("r");
  // Every frame of the loop fetched and shown once before the count.
  std::this_thread::sleep_for(25s);
  out.emplace_back("volumes in, pointer on map", own_work_summary(frame_times_in(window.log(), arriving)));
  run_quiet({"xdotool", "mousemove", "5", "795"});
  std::this_thread::sleep_for(1s);
  out.emplace_back("loop step (R)", frame_summary(frames_after([] {}, 6s)));
  // The composite on while the loop plays: every frame's composite computed
  // (off the frame) and shown once before the count.
  tap("F6");
  std::this_thread::sleep_for(25s);
  out.emplace_back("loop step, composite on", frame_summary(frames_after([] {}, 6s)));
  tap("r");
  tap("F6");
  std::this_thread::sleep_for(2s);
  // A link from a second start, to a radar the store does not hold and the
  // window has not shown: the window's first listing of its day is the
  // request the link makes.
  const auto [from_start, from_end] = window.hand_off("gustline://goto/KMKX,-88.55,42.97,7", "KMKX");
  out.emplace_back("link -> site asked",
                   from_start ? fmt::format("{:.0f} ms from the hand-off's start, {} from its end", *from_start,
                                            from_end ? fmt::format("{:.0f} ms", *from_end) : std::string("?"))
                              : std::string("never asked"));
  return out;
}

// A fresh start with a link to KLOT: from the spawn to the first frame and
// to the first sweep on screen, and what the window's log says of them.
std::string measure_start(const std::string& exe, const std::string& klot) {
  StormDayWindow window(exe, klot, true, "KLOT");
  if (window.pid() <= 0) return "failed";
  const auto ms_since_spawn = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - window.started()).count();
  };
  std::optional<double> first_frame, first_sweep;
  const auto limit = window.started() + 60s;
  while (!first_sweep && std::chrono::steady_clock::now() < limit) {
    const std::string log = window.log();
    if (!first_frame && log.find("window: first frame drawn") != std::string::npos) first_frame = ms_since_spawn();
    if (log.find("chosen, first sweep on screen") != std::string::npos) first_sweep = ms_since_spawn();
    std::this_thread::sleep_for(2ms);
  }
  const std::string log = window.log();
  const auto download = logged_ms(log, std::regex(R"(_V06 downloaded in (\d+) ms)"));
  const auto decode = logged_ms(log, std::regex(R"(_V06 downloaded in \d+ ms \(\d+ bytes\), decoded in (\d+) ms)"));
  const auto warmed = logged_ms(log, std::regex(R"(radar draws warmed in (\d+) ms)"));
  const auto sweep_at = log.find("chosen, first sweep on screen");
  const auto frames = frame_times_in(log.substr(0, sweep_at == std::string::npos ? log.size() : sweep_at), 0);
  std::string first_frames;
  for (std::size_t i = 0; i < std::min<std::size_t>(3, frames.size()); ++i)
    first_frames += fmt::format("{}{:.0f}", i ? ", " : "", frames[i].ms);
  const auto or_none = [](std::optional<double> v) { return v ? fmt::format("{:.0f}", *v) : std::string("-"); };
  // The window's own account of its start's phases, where it gives one.
  std::smatch phases;
  const std::string phase_text =
      std::regex_search(log, phases, std::regex(R"(window: start-up in ms: ([^;\n]*))"))
          ? "; phases: " + phases[1].str()
          : std::string();
  // The peer through the same store, with the window gone from the cores.
  window.close();
  const auto headless = window.headless_render();
  return fmt::format("first frame {} ms, first sweep {} ms (download {} + decode {} ms; draws warmed in {} ms); "
                     "{} frames before it, the first {} ms; headless job {} ms: {}x{}",
                     or_none(first_frame), or_none(first_sweep), or_none(download), or_none(decode), or_none(warmed),
                     frames.size(), first_frames, or_none(headless),
                     first_sweep && headless ? fmt::format("{:.2f}", *first_sweep / *headless) : std::string("-"),
                     phase_text);
}

// A loop's step as the window's log tells it over a span: the frames drawn
// (with their painting), the steps among them (the frames that drew the map
// again) and the process's CPU over the span.
struct LoopSteps {
  std::vector<FrameTime> frames;
  std::size_t steps = 0;
  double cpu_ms = 0;
};

std::optional<LoopSteps> loop_steps_over(pid_t pid, const std::function<std::string()>& log, int seconds,
                                         bool every_frame_a_step) {
  const std::size_t from = log().size();
  const auto cpu0 = test_support::process_cpu_seconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto cpu1 = test_support::process_cpu_seconds(pid);
  if (!cpu0 || !cpu1) return std::nullopt;
  const std::string text = log();
  LoopSteps out;
  out.frames = frame_times_in(text, from);
  out.cpu_ms = (*cpu1 - *cpu0) * 1000.0;
  if (every_frame_a_step) {
    out.steps = out.frames.size();
  } else {
    for (std::size_t at = text.find(", map redrawn", from); at != std::string::npos;
         at = text.find(", map redrawn", at + 1))
      ++out.steps;
  }
  return out;
}

double median_ms(std::vector<FrameTime> frames) {
  if (frames.empty()) return 0;
  std::ranges::sort(frames, {}, &FrameTime::ms);
  return frames[frames.size() / 2].ms;
}

std::string loop_steps_line(const LoopSteps& l) {
  return fmt::format("{}  steps {:3}  CPU {:5.1f} ms a step", frame_summary(l.frames), l.steps,
                     l.steps ? l.cpu_ms / double(l.steps) : 0.0);
}

// The 6-frame loop playing in one window, every frame fetched and shown once
// before the count, the pointer off the map.
std::optional<LoopSteps> measure_loop(const std::string& exe, const std::string& klot, int seconds) {
  StormDayWindow window(exe, klot, true);
  if (window.pid() <= 0) return std::nullopt;
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (window.log().find("window: first frame drawn") == std::string::npos && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(20s);
  run_quiet({"xdotool", "mousemove", "5", "795"});
  tap("r");
  std::this_thread::sleep_for(25s);
  return loop_steps_over(window.pid(), [&] { return window.log(); }, seconds, false);
}

// The cached-texture floor (bench/loop_floor) on the window's cores.
std::optional<LoopSteps> measure_loop_floor(int seconds) {
  test_support::TempDir home;
  const auto err = home.path() / "floor.err";
  const pid_t pid = spawn({"taskset", "-c", g_cores, GUSTLINE_LOOP_FLOOR, std::to_string(seconds + 30)},
                          {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, err);
  if (pid <= 0) return std::nullopt;
  // Its textures uploaded and a few steps drawn.
  std::this_thread::sleep_for(5s);
  const auto out = loop_steps_over(pid, [&] { return test_support::slurp(err); }, seconds, true);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

// What one decoded volume holds in this process: its gate words, the part of
// them held (up to each moment's last nonzero byte), and the resident memory
// four decodes kept at once add, a quarter of it (the words' chunks, the
// radials, the decode's leftovers), MB.
struct DecodedSize {
  double gate_words_mb = 0, held_mb = 0, resident_mb = 0;
};
double anon_rss_mb(pid_t pid);
std::optional<DecodedSize> decoded_volume_size(const std::string& klot) {
  const radar_archive::ByteView bytes(reinterpret_cast<const std::uint8_t*>(klot.data()), klot.size());
  // A first decode warms the decoder's threads; it is held, so the four
  // after it take memory of their own, not its chunks back from the pool.
  const auto warm = radar_archive::decode_archive_volume(bytes);
  const double before = anon_rss_mb(::getpid());
  std::vector<radar_archive::RadarScan> held;
  for (int i = 0; i < 4; ++i) {
    auto scan = radar_archive::decode_archive_volume(bytes);
    if (!scan) return std::nullopt;
    held.push_back(std::move(*scan));
  }
  DecodedSize out;
  out.resident_mb = (anon_rss_mb(::getpid()) - before) / 4;
  std::size_t words = 0, kept = 0;
  for (const auto& sweep : held.front().sweeps)
    for (const auto& radial : sweep.radials)
      for (std::size_t m = 0; m < radar_archive::kMomentSlotCount; ++m)
        if (const auto& moment = radar_archive::moment_slot(radial, static_cast<radar_archive::MomentSlot>(m))) {
          words += moment->values.size();
          kept += moment->values.stored().size();
        }
  out.gate_words_mb = static_cast<double>(words) / (1024.0 * 1024.0);
  out.held_mb = static_cast<double>(kept) / (1024.0 * 1024.0);
  return out;
}

// A process's anonymous resident memory (its heap and the rasteriser's), MB.
double anon_rss_mb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("RssAnon:")) return static_cast<double>(std::stoull(line.substr(8))) / 1024.0;
  return 0;
}

constexpr int kReplayFrames = 30;

// One window's resident memory through a 30-frame replay: a line each.
std::vector<std::pair<std::string, std::string>> measure_memory(const std::string& exe, const std::string& klot) {
  std::vector<std::pair<std::string, std::string>> out;
  StormDayWindow window(exe, klot, false, "KLOT", kReplayFrames);
  const pid_t pid = window.pid();
  if (pid <= 0) return out;
  const auto rss = [&] {
    const auto bytes = test_support::process_rss_bytes(pid);
    return std::pair{bytes ? static_cast<double>(*bytes) / (1024.0 * 1024.0) : 0.0, anon_rss_mb(pid)};
  };
  const auto line = [](std::pair<double, double> m) {
    return fmt::format("RSS {:5.0f} MB (anonymous {:5.0f} MB)", m.first, m.second);
  };
  std::this_thread::sleep_for(20s);
  run_quiet({"xdotool", "mousemove", "5", "795"});
  const auto settled = rss();
  out.emplace_back("settled, one volume", line(settled));
  tap("r");
  // Every frame fetched (up to 3 min), then a round played from memory.
  const auto limit = std::chrono::steady_clock::now() + 180s;
  while (window.volumes_fetched() < std::size_t(kReplayFrames) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1s);
  const std::size_t fetched = window.volumes_fetched();
  std::this_thread::sleep_for(30s);
  const auto replayed = rss();
  out.emplace_back("after a 30-frame replay",
                   fmt::format("{}  volumes {}  {:.1f} MB per further volume", line(replayed), fetched,
                               fetched > 1 ? (replayed.first - settled.first) / double(fetched - 1) : 0.0));
  // The composite of every frame computed and shown a round.
  tap("F6");
  std::this_thread::sleep_for(60s);
  const auto composite = rss();
  out.emplace_back("and the composite on", fmt::format("{}  {:+.0f} MB for the composites", line(composite),
                                                       composite.first - replayed.first));
  tap("r");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60, rounds = 1;
  bool frames = false, link_only = false, memory = false, start = false, loop = false;
  std::string only;
  std::vector<std::pair<std::string, std::string>> exes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames") {
      frames = true;
    } else if (a == "--link") {
      link_only = true;
    } else if (a == "--memory") {
      memory = true;
    } else if (a == "--start") {
      start = true;
    } else if (a == "--loop") {
      loop = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--cores" && i + 1 < argc) {
      g_cores = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (const auto eq = a.find('='); eq != std::string::npos) {
      exes.emplace_back(a.substr(0, eq), a.substr(eq + 1));
    }
  }
  if (exes.empty()) {
    std::fprintf(stderr,
                 "usage: window_cost [--frames | --link | --start | --loop | --memory] [--seconds N] [--rounds N] "
                 "[--only SUBSTRING] [--cores LIST] LABEL=/path/to/gustline ...\n");
    return 2;
  }
  const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
  if (!path) {
    std::fprintf(stderr, "shared data level2/KLOT20220317_000842_V06 not found\n");
    return 1;
  }
  const std::string klot = test_support::slurp(*path);
  if (start) {
    for (int r = 0; r < rounds; ++r)
      for (const auto& [label, exe] : exes) {
        std::printf("%-26s %-10s %s\n", "start with a link", label.c_str(), measure_start(exe, klot).c_str());
        std::fflush(stdout);
      }
    return 0;
  }
  if (loop) {
    for (int r = 0; r < rounds; ++r) {
      const auto floor = measure_loop_floor(seconds);
      std::printf("%-26s %-10s %s\n", "cached-texture floor", "-", floor ? loop_steps_line(*floor).c_str() : "failed");
      std::fflush(stdout);
      for (const auto& [label, exe] : exes) {
        const auto step = measure_loop(exe, klot, seconds);
        std::string ratios;
        if (step && floor && step->steps && floor->steps && median_ms(floor->frames) > 0 && floor->cpu_ms > 0)
          ratios = fmt::format("; over the floor: wall {:.2f}x, CPU {:.2f}x",
                               median_ms(step->frames) / median_ms(floor->frames),
                               (step->cpu_ms / double(step->steps)) / (floor->cpu_ms / double(floor->steps)));
        std::printf("%-26s %-10s %s%s\n", "loop step (R)", label.c_str(),
                    step ? loop_steps_line(*step).c_str() : "failed", ratios.c_str());
        std::fflush(stdout);
      }
    }
    return 0;
  }
  if (memory) {
    const auto decoded = decoded_volume_size(klot);
    std::printf("%-26s %s\n", "one decoded volume",
                decoded ? fmt::format("{:.1f} MB resident; {:.1f} MB of gate words, {:.1f} MB of them held "
                                      "({:.1f} MB downloaded)",
                                      decoded->resident_mb, decoded->gate_words_mb, decoded->held_mb,
                                      static_cast<double>(klot.size()) / (1024.0 * 1024.0))
                              .c_str()
                        : "decode failed");
    std::fflush(stdout);
    for (int r = 0; r < rounds; ++r)
      for (const auto& [label, exe] : exes)
        for (const auto& [what, figures] : measure_memory(exe, klot)) {
          std::printf("%-26s %-10s %s\n", what.c_str(), label.c_str(), figures.c_str());
          std::fflush(stdout);
        }
    return 0;
  }
  if (link_only) {
    for (int r = 0; r < rounds; ++r)
      for (const auto& [label, exe] : exes) {
        StormDayWindow window(exe, klot, false);
        if (window.pid() <= 0) continue;
        std::this_thread::sleep_for(20s);
        const auto [from_start, from_end] = window.hand_off("gustline://goto/KMKX,-88.55,42.97,7", "KMKX");
        std::printf("%-26s %-10s %s\n", "link -> site asked", label.c_str(),
                    from_start ? fmt::format("{:.0f} ms from the hand-off's start, {} from its end", *from_start,
                                             from_end ? fmt::format("{:.0f} ms", *from_end) : std::string("?"))
                                     .c_str()
                               : "never asked");
        std::fflush(stdout);
      }
    return 0;
  }
  if (frames) {
    for (int r = 0; r < rounds; ++r)
      for (const bool alerts : {false, true}) {
        // --only names the alerts setting here ("warnings" or "alerts off").
        if (!only.empty() && std::string_view(alerts ? "warnings" : "alerts off").find(only) == std::string_view::npos)
          continue;
        for (const auto& [label, exe] : exes)
          for (const auto& [what, figures] : measure_frames(exe, klot, alerts)) {
            std::printf("%-26s %-9s %-10s %s\n", what.c_str(), alerts ? "warnings" : "alerts off", label.c_str(),
                        figures.c_str());
            std::fflush(stdout);
          }
      }
    return 0;
  }
  const Case cases[] = {
      {"1 pane, warnings, still"},
      {"1 pane, alerts off, still", false},
      {"4 panes, warnings, still", true, false, true},
      {"pointer moving, alerts off", false, true},
      {"pointer moving, warnings", true, true},
      {"6-frame loop, alerts off", false, false, false, true},
      {"6-frame loop, warnings", true, false, false, true},
      {"6-frame loop, composite on", false, false, false, true, true},
  };
  for (int r = 0; r < rounds; ++r)
    for (const Case& c : cases) {
      if (!only.empty() && std::string_view(c.name).find(only) == std::string_view::npos) continue;
      for (const auto& [label, exe] : exes) {
        const auto m = measure(exe, c, klot, seconds);
        std::printf("%-28s %-10s %s\n", c.name, label.c_str(),
                    m ? fmt::format("{:5.1f} % of a core  RSS {:4.0f} MB  volumes {}", m->share * 100, m->rss_mb,
                                    m->fetched)
                            .c_str()
                      : "failed");
        std::fflush(stdout);
      }
    }
  return 0;
}
