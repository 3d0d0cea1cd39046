/*
 * Starts programs as child processes, drives the window under test with xdotool, and judges it by
 * its log, its exit status and the pixels of screenshots. start() launches each child with a
 * filtered environment and its output in files, and wait_exit() reaps it within a limit. A test's
 * outer run calls run_suite_under_xvfb(), which starts the same binary again on a virtual display.
 * There a case builds a folder and an environment, writes settings, opens the window, sends input
 * and polls screenshots. Settings and address rewrites have to be in place before open_window(),
 * and the Child it returns has to be reaped by the caller.
 */
#include "app/tests/window_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <png.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <fmt/core.h>
#include <thread>

#include "app/actions/palette_actions.hpp"
#include "app/pane/camera.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window/klot_echo.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/products/level3/fetch.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/data.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace window_test {

// Both are needed: run_suite_under_xvfb() sets kInner for its child and xvfb-run sets DISPLAY. A
// developer's own desktop has DISPLAY alone and so does not count.
bool on_display() {
  return std::getenv(kInner) != nullptr && std::getenv("DISPLAY") != nullptr;
}

// A file that cannot be read gives an empty string, so a log can be polled before its process has
// written it. Callers cannot tell a missing file from an empty one.
std::string slurp(const std::filesystem::path& p) {
  return base::read_build_tree_file(p).value_or("");
}

// Returns at once with the child running, or with pid -1 if it could not be started. dir is where
// the output files go, not the child's working directory, which stays ours. The files are
// truncated, so a second start under the same name in the same folder replaces the first one's
// output.
Child start(const std::vector<std::string>& argv_s, const std::map<std::string, std::string>& env,
            const std::filesystem::path& dir, const std::string& name) {
  std::vector<std::string> env_s;
  // Names given in env replace the inherited ones. GUSTLINE_ and XDG_ names are dropped even when
  // env does not set them, so that neither the developer's own folders nor an outer test's
  // switches reach the child.
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::string key = kv.substr(0, kv.find('='));
    if (!env.contains(key) && !key.starts_with("GUSTLINE_") && !key.starts_with("XDG_")) env_s.push_back(kv);
  }
  for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
  // These pointers refer to the bytes inside env_s and args, so neither vector may grow or change
  // its strings from here until the spawn. A null pointer ends each list, as exec demands.
  std::vector<char*> envp, argv;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv_s;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child c{-1, dir / (name + ".out"), dir / (name + ".err")};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The p variant looks the program up in PATH, which lets callers pass bare names such as
  // xdotool. After a failed spawn the pid's content is unspecified, hence the explicit -1.
  if (posix_spawnp(&c.pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

// Gives the exit code, or -1 when the child ran past the limit or was ended by a signal. The child
// is reaped here, so its pid must not be signalled afterwards: the system may give the number to
// another process.
int wait_exit(const Child& c, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int st = 0;
  while (::waitpid(c.pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);  // reaping a child has no descriptor to wait on
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

::testing::AssertionResult ends_on_sigterm(const Child& c, std::chrono::seconds limit) {
  if (::kill(c.pid, SIGTERM) != 0) return ::testing::AssertionFailure() << "no SIGTERM reached pid " << c.pid;
  const int status = wait_exit(c, limit);
  if (status != 0)
    return ::testing::AssertionFailure() << "the window ended with status " << status << "\n" << slurp(c.err);
  return ::testing::AssertionSuccess();
}

// The clock starts before ask(), so the time taken to make the request counts too. A status of -2
// means the request itself failed, as opposed to wait_exit()'s -1. As the wait polls every 20 ms,
// the time can be about that much longer than the real exit took.
std::pair<int, std::chrono::milliseconds> exit_timed(const Child& window, const std::function<bool()>& ask) {
  const auto asked = std::chrono::steady_clock::now();
  if (!ask()) return {-2, 0ms};
  const int status = wait_exit(window, 60s);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  ::testing::Test::RecordProperty("exit_ms", static_cast<int>(took.count()));
  std::printf("window exit after %lld ms\n", static_cast<long long>(took.count()));
  return {status, took};
}

std::pair<int, std::chrono::milliseconds> exit_timed(const Child& window, int signal) {
  return exit_timed(window, [&] { return ::kill(window.pid, signal) == 0; });
}

// A result of 0 means the child still runs, and then it is killed and reaped. If wait_exit() has
// already collected it, waitpid returns -1 and nothing is signalled, so both may be used on one
// child. The test for a positive pid matters: kill with -1 would reach all processes the user may
// signal.
Reaper::~Reaper() {
  if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// The outer half of a window test: it reruns this binary, filtered to one suite, on a virtual
// screen. kInner stops a run that is already inside from starting another server. The limit is 60
// s plus 150 s a case, capped at 540 s: two cases get 360 s, four or more get 540 s.
void run_suite_under_xvfb(const std::string& suite, const std::string& screen) {
  if (std::getenv(kInner)) GTEST_SKIP() << "this is the run under Xvfb";
  int cases = 0;
  const auto* unit = ::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit->total_test_suite_count(); ++i)
    if (unit->GetTestSuite(i)->name() == suite) cases = unit->GetTestSuite(i)->total_test_count();
  // A filter that matches nothing can still end with status 0, so a misspelt suite name has to be
  // caught here.
  ASSERT_GT(cases, 0) << "no suite " << suite;
  test_support::TempDir dir;
  // The link gives the binary's full path, whatever name or relative path it was started by.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // -noreset: the server keeps what a case put on it (its resources) while
  // no client is connected between two windows.
  const Child c = start({"xvfb-run", "-a", "-s", "-screen 0 " + screen + "x24 -noreset", self,
                         "--gtest_filter=" + suite + ".*", "--gtest_brief=0"},
                        {{kInner, "1"}}, dir.path(), "inner");
  ASSERT_NE(c.pid, -1) << "xvfb-run is missing (scripts/setup installs it)";
  // Under CTest's ten minutes for the batch, whatever the count of cases.
  const int status = wait_exit(c, std::chrono::seconds(std::min(540, 60 + 150 * cases)));
  const std::string out = slurp(c.out) + slurp(c.err);
  EXPECT_EQ(status, 0) << out;
  // Status 0 is not enough, since skipped cases do not fail a run. The summary has to name the
  // full count as passed, "1 test." or "3 tests.", and no case may be reported as skipped.
  const std::string passed = "[  PASSED  ] " + std::to_string(cases) + (cases == 1 ? " test." : " tests.");
  EXPECT_NE(out.find(passed), std::string::npos) << "expected \"" << passed << "\"\n" << out;
  EXPECT_EQ(out.find("[  SKIPPED ]"), std::string::npos) << out;
}

// start() strips inherited XDG_ and GUSTLINE_ names, so what stands here is what the window gets
// of them. The port is picked on each call, so windows that are to have the same one need the same
// map, not two calls.
std::map<std::string, std::string> window_env(const std::filesystem::path& home) {
  return {
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_STATE_HOME", (home / "state").string()},
      {"GUSTLINE_TEST_INSTANCE_PORT", std::to_string(test_support::free_loopback_port())},
      // Mesa's software rasteriser leaves two blocks of its JIT behind at
      // exit, which no frame of ours allocates; the leak check of our own
      // code is the unit tests' (the record, the frame, the settings).
      {"ASAN_OPTIONS", "detect_leaks=0"},
  };
}

// The value is a comma-separated list of from=to pairs, to which each call appends: after two
// calls it reads "a=b,c=d". Indexing creates the entry empty on the first call, and that is when
// no comma is put in front.
void add_rewrite(std::map<std::string, std::string>& env, const std::string& from, const std::string& to) {
  auto& list = env["GUSTLINE_TEST_REWRITE"];
  if (!list.empty()) list += ",";
  list += from + "=" + to;
}

// The tile host is pointed at a loopback port on which nothing is started here, so requests for
// map tiles stay on this machine.
std::map<std::string, std::string> window_env_without_basemap(const std::filesystem::path& home) {
  auto env = window_env(home);
  add_rewrite(env, std::string(gustline::vector_tile_host()),
              "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port()));
  return env;
}

// All five hosts lead to the same base URL, so the rewritten address no longer tells which service
// was meant. Routes on the server must differ by path, and the two buckets share one space of
// object keys.
std::map<std::string, std::string> window_env_served(const std::filesystem::path& home,
                                                     const test_support::FixtureServer& server) {
  auto env = window_env_without_basemap(home);
  for (const std::string& host :
       {std::string(dezova::service::kNwsApi), std::string(dezova::service::kSpc),
        std::string(dezova::service::kNoaaMapServices),
        "https://" + std::string(radar_archive::kArchiveBucket) + std::string(radar_archive::kObjectStoreDomain),
        "https://" + std::string(radar_archive::kChunksBucket) + std::string(radar_archive::kObjectStoreDomain)})
    add_rewrite(env, host, server.base_url());
  return env;
}

std::filesystem::path gustline_exe() {
  return test_support::binary_dir() / "gustline";
}
// Has to run before the window is opened on this home. A failed write is recorded as a test
// failure but does not stop the caller.
void write_settings_past_first_run(const std::filesystem::path& home) {
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  std::filesystem::create_directories(config_dir(home));
  if (!gustline::try_save_settings_in(config_dir(home), settings)) ADD_FAILURE() << "settings not written";
}

// The first "config" is the folder that window_env() sets as XDG_CONFIG_HOME; if one changes, the
// other must follow.
std::filesystem::path config_dir(const std::filesystem::path& home) {
  return home / "config" / "gustline" / "config";
}
std::filesystem::path cache_dir(const std::filesystem::path& home) {
  return home / "cache" / "gustline" / "cache";
}

// Returns once the window has logged its first frame, waiting up to 120 s. On failure the pid is
// -1 and why says the reason; on success why is left as it was and the caller has to end the
// process, usually with a Reaper. The output name is fixed, so a second window opened in the same
// home overwrites the log of the first.
Child open_window(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const std::filesystem::path& home, std::string& why) {
  std::vector<std::string> argv{gustline_exe().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  Child window = start(argv, env, home, "window");
  if (window.pid == -1) {
    why = "could not start " + argv[0];
    return window;
  }
  // This text must match what the window logs. If the message changes there, each opening fails
  // after the full wait.
  const bool drawn = test_support::wait_until(
      [&] { return slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s);
  if (!drawn) {
    why = "no first frame:\n" + slurp(window.err);
    // The temporary is destroyed at the end of this statement, which kills and reaps the window
    // while its pid is still known. The next line then overwrites the pid.
    Reaper{window.pid};
    window.pid = -1;
  }
  return window;
}

// Takes the whole screen by way of the root window, so popups and other windows are in the picture
// and coordinates are the screen's. Gives nothing when the tool is missing, fails or takes over 60
// s, or when its file cannot be decoded. The picture stays in dir, where a later shot of the same
// name replaces it.
std::optional<gustline::RgbaImage> screenshot(const std::filesystem::path& dir, const std::string& name) {
  const auto shot = dir / name;
  const Child grab = start({"import", "-window", "root", shot.string()}, {}, dir, name);
  if (grab.pid == -1 || wait_exit(grab, 60s) != 0) return std::nullopt;
  auto image = gustline::decode_image(slurp(shot));
  if (!image) return std::nullopt;
  // Kept for a look when asked (a name the inner run keeps: GUSTLINE_ ones
  // are left out of children): the test's own folder goes with the test.
  if (const char* keep = std::getenv("WINDOW_TEST_SHOTS")) {
    // The error code is taken and ignored, so a failed copy leaves the test's result alone.
    std::error_code ec;
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  // What is returned lies inside image and is not a local variable itself, so without the move the
  // pixels would be copied.
  return std::move(*image);
}

namespace {
// The commands in args are run in order by one process, so a pointer move comes before the click
// or key that depends on it. True means that xdotool ended with status 0, not that the window
// reacted: callers have to look at a screenshot or a log for that.
bool xdotool(const std::filesystem::path& dir, const std::vector<std::string>& args,
             const std::string& name) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const Child k = start(argv, {}, dir, name);
  return k.pid != -1 && wait_exit(k, 60s) == 0;
}
}  // namespace

// Reads the table at 201 evenly spaced values from its first stop to its last, so a table from 0
// to 100 is sampled every 0.5. Values without a colour are left out, and an unknown name gives an
// empty list, against which own_colours() counts nothing.
std::vector<gustline::Rgba> table_colours(std::string_view name) {
  std::vector<gustline::Rgba> out;
  for (const auto& t : gustline::builtin_color_tables()) {
    if (t.name != name) continue;
    const float lo = t.table.stops.front().value, hi = t.table.stops.back().value;
    for (int i = 0; i <= 200; ++i)
      if (auto c = gustline::color_table_lookup(t.table.stops, lo + (hi - lo) * float(i) / 200.0f))
        out.push_back(*c);
  }
  return out;
}

namespace {
// Counts the pixels that are near a colour of mine and not near one of other. The tolerance for
// other is twice as wide, so a pixel that could belong to either table is not counted. box is
// left, top, right, bottom, with the last two exclusive, and is clipped to the image.
template <class Skip>
std::size_t own_colours_where(const gustline::RgbaImage& im, const std::vector<gustline::Rgba>& mine,
                              const std::vector<gustline::Rgba>& other, std::array<int, 4> box, Skip skip) {
  // The distance is the sum over the three channels: (10, 20, 30) and (20, 30, 34) differ by 10 +
  // 10 + 4 = 24, which still matches mine, while 25 would not.
  const auto near = [](const std::uint8_t* p, const gustline::Rgba& c, int tol) {
    return std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]) <= tol;
  };
  std::size_t n = 0;
  for (int y = std::max(0, box[1]); y < std::min<int>(int(im.height), box[3]); ++y)
    for (int x = std::max(0, box[0]); x < std::min<int>(int(im.width), box[2]); ++x) {
      if (skip(x, y)) continue;
      const auto* p = &im.pixels[(std::size_t(y) * im.width + std::size_t(x)) * 4];
      bool in_mine = false, in_other = false;
      for (const auto& c : mine) in_mine = in_mine || near(p, c, 24);
      if (!in_mine) continue;
      for (const auto& c : other) in_other = in_other || near(p, c, 48);
      n += !in_other;
    }
  return n;
}
}  // namespace

std::size_t own_colours(const gustline::RgbaImage& im, const std::vector<gustline::Rgba>& mine,
                        const std::vector<gustline::Rgba>& other, std::array<int, 4> box) {
  return own_colours_where(im, mine, other, box, [](int, int) { return false; });
}

// Compares one column of the colour bar with the colours the table gives for each height, and
// counts the matching rows by quarter, index 0 being the bottom one. width and height are the
// window's expected size; a smaller image or a table without stops gives four zeros.
std::array<int, 4> colour_bar_rows_matching(const gustline::RgbaImage& im, const gustline::ColorTable& table,
                                            int width, int height) {
  std::array<int, 4> matching{};
  if (static_cast<int>(im.width) < width || static_cast<int>(im.height) < height || table.stops.empty())
    return matching;
  const float vmin = table.stops.front().value, vmax = table.stops.back().value;
  // The column lies 26 pixels from the right edge and the rows run from 45 to height - 13. These
  // numbers have to follow the window's layout of the bar, or the comparison reads other pixels.
  const int top = 44, bottom = height - 12, x = width - 28 + 2;
  for (int y = top + 1; y < bottom; ++y) {
    // The bottom stands for the table's lowest value and the top for its highest, so the value
    // falls as y grows.
    const float v = vmin + (vmax - vmin) * static_cast<float>(bottom - y) / static_cast<float>(bottom - top);
    const auto want = gustline::color_table_lookup(table.stops, v);
    if (!want) continue;
    const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
    // Here the tolerance holds for each channel by itself, unlike the summed distance in
    // own_colours_where(). With height 812 the bar spans 756 rows, and a row 189 above the bottom
    // gives 4 * 189 / 756 = 1, the second quarter.
    if (std::abs(p[0] - (*want)[0]) <= 16 && std::abs(p[1] - (*want)[1]) <= 16 &&
        std::abs(p[2] - (*want)[2]) <= 16)
      ++matching[static_cast<std::size_t>(std::min(3, 4 * (bottom - y) / (bottom - top)))];
  }
  return matching;
}

// The pointer is moved first because an X server without a window manager by default sends keys to
// the window under it. hold is in seconds, the unit of xdotool's sleep, and keeps the key down
// between the two events.
bool press_key(const std::filesystem::path& dir, const std::string& key, int x, int y, double hold) {
  return xdotool(dir,
                 {"mousemove", std::to_string(x), std::to_string(y), "keydown", key, "sleep",
                  fmt::format("{}", hold), "keyup", key},
                 "xdotool-key");
}

// All the keys go out in one xdotool call without a delay, so several can reach the window between
// two of its frames. Use step_keys() where each one has to be handled before the next.
bool tap_keys(const std::filesystem::path& dir, const std::vector<std::string>& keys, int x, int y) {
  std::vector<std::string> args{"mousemove", std::to_string(x), std::to_string(y), "key", "--delay", "0"};
  args.insert(args.end(), keys.begin(), keys.end());
  return xdotool(dir, args, "xdotool-tap");
}

// The two screenshots after each key are not looked at; the time they take is the pause that lets
// the window handle it. The first failure ends the loop with the remaining keys unsent.
bool step_keys(const std::filesystem::path& dir, const std::vector<std::string>& keys, int x, int y) {
  for (const auto& key : keys) {
    if (!tap_keys(dir, {key}, x, y)) return false;
    for (int frame = 0; frame < 2; ++frame)
      if (!screenshot(dir, "step.png")) return false;
  }
  return true;
}

// X keeps no copy of a selection: the program that owns it hands it over when asked, so the window
// that copied the text must still be running.
std::optional<std::string> clipboard_text(const std::filesystem::path& dir) {
  const Child c = start({"xclip", "-o", "-selection", "clipboard"}, {}, dir, "xclip");
  if (c.pid == -1 || wait_exit(c, 60s) != 0) return std::nullopt;
  return slurp(c.out);
}

// Both names are compared as prefixes and the first hit in the file's order wins, so a short label
// can find an earlier item than the one meant.
std::optional<DrawnItem> find_drawn(const std::vector<DrawnItem>& items, std::string_view window,
                                    std::string_view label) {
  for (const DrawnItem& item : items)
    if (item.window.starts_with(window) && item.label.starts_with(label)) return item;
  return std::nullopt;
}

// Waits until the item has the same box in two polls in a row, so that a click is not aimed at
// something still moving. Gives nothing if that does not happen within the limit.
std::optional<DrawnItem> settled_drawn(const std::filesystem::path& file, std::string_view window,
                                       std::string_view label, std::chrono::seconds limit) {
  const auto same = [](const DrawnItem& a, const DrawnItem& b) {
    return a.min_x == b.min_x && a.min_y == b.min_y && a.max_x == b.max_x && a.max_y == b.max_y;
  };
  std::optional<DrawnItem> last, settled;
  test_support::wait_until(
      [&] {
        const auto now = find_drawn(drawn_items(file), window, label);
        // The comparison has to come before last is replaced. A poll that does not find the item
        // empties last, so sightings on either side of a gap do not count as a pair.
        if (now && last && same(*now, *last)) settled = now;
        last = now;
        return settled.has_value();
      },
      limit, 1s);
  return settled;
}

// The text goes to whatever has the keyboard, so a field has to be clicked first. The delay is in
// milliseconds between keystrokes.
bool type_text(const std::filesystem::path& dir, const std::string& text) {
  return xdotool(dir, {"type", "--delay", "120", text}, "xdotool-type");
}

// The pauses put the move, the press and the release apart in time. A window that reads the
// pointer once a frame could miss a press and release falling in the same frame.
bool click_at(const std::filesystem::path& dir, int x, int y) {
  return xdotool(dir,
                 {"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3", "mousedown", "1",
                  "sleep", "0.3", "mouseup", "1"},
                 "xdotool-click");
}

// Button 3 is the right one in X's numbering.
bool right_click_at(const std::filesystem::path& dir, int x, int y) {
  return xdotool(dir,
                 {"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3", "mousedown", "3",
                  "sleep", "0.3", "mouseup", "3"},
                 "xdotool-right-click");
}

bool move_pointer(const std::filesystem::path& dir, int x, int y) {
  return xdotool(dir, {"mousemove", std::to_string(x), std::to_string(y)}, "xdotool-move");
}

// how holds further xdotool search terms. With --sync the search waits for a match, so a window
// that does not appear shows as the 60 s limit running out. The output has one id a line and the
// first is taken: "12\n34\n" gives "12".
std::optional<std::string> shown_window(const std::filesystem::path& dir,
                                        const std::vector<std::string>& how) {
  std::vector<std::string> argv{"xdotool", "search", "--sync", "--onlyvisible"};
  argv.insert(argv.end(), how.begin(), how.end());
  const Child search = start(argv, {}, dir, "xdotool-search");
  if (search.pid == -1 || wait_exit(search, 60s) != 0) return std::nullopt;
  const std::string found = slurp(search.out);
  const std::string id = found.substr(0, found.find('\n'));
  if (id.empty()) return std::nullopt;
  return id;
}

// Here --sync makes xdotool wait until the focus has changed, so keys sent after a true result do
// not race it.
bool focus_window(const std::filesystem::path& dir, pid_t pid) {
  const auto id = shown_window(dir, {"--pid", std::to_string(pid)});
  return id && xdotool(dir, {"windowfocus", "--sync", *id}, "xdotool-focus");
}

// X reports the wheel as buttons, 4 for up and 5 for down. At 100 ms a notch, 60 notches take
// about 6 s; a count near 600 would run into xdotool()'s 60 s limit.
bool scroll_at(const std::filesystem::path& dir, int x, int y, int notches, bool down) {
  return xdotool(dir,
                 {"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3", "click", "--repeat",
                  std::to_string(notches), "--delay", "100", down ? "5" : "4"},
                 "xdotool-scroll");
}

// Opens the panel, scrolls it to its end and clicks the connect row until the log at err shows the
// reader running. panel_shown replaces the pixel comparison when the caller knows a better sign
// that the panel is open. On false, why names the step that failed.
bool connect_gps_through_app_menu(const std::filesystem::path& dir, const std::filesystem::path& err,
                                  std::string& why,
                                  std::function<bool(const gustline::RgbaImage&)> panel_shown) {
  // The panel's column, left of the map's middle (it covers what was there).
  constexpr int kPanelX0 = 20, kPanelY0 = 300, kPanelX1 = 300, kPanelY1 = 700;
  // Fixed screen positions, the second pair valid after the scroll below. They have to be measured
  // again if the window's size or the panel's rows change.
  constexpr int kMapSectionX = 160, kMapSectionY = 645;
  constexpr int kConnectX = 85, kConnectY = 176;
  // The predicate accepts whatever comes first: this is the picture of the closed panel and has to
  // be taken before the click.
  const auto before = screenshot_when(dir, "gps-before.png", [](const gustline::RgbaImage&) { return true; });
  if (!before) {
    why = "no screenshot before the panel opened";
    return false;
  }
  const auto changed = [&](const gustline::RgbaImage& im) {
    if (panel_shown) return panel_shown(im);
    // A screen of another size counts as changed, which also keeps the loop below from using one
    // image's offsets on another with a different width.
    if (im.width != before->width || im.height != before->height) return true;
    std::size_t n = 0;
    for (int y = kPanelY0; y < kPanelY1 && y < static_cast<int>(im.height); ++y)
      for (int x = kPanelX0; x < kPanelX1 && x < static_cast<int>(im.width); ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4;
        n += !std::equal(&im.pixels[i], &im.pixels[i] + 3, &before->pixels[i]);
      }
    // A tenth of the column has to differ: 280 * 400 / 10 = 11200 pixels, so small changes on the
    // map do not pass for the panel.
    return n > static_cast<std::size_t>((kPanelX1 - kPanelX0) * (kPanelY1 - kPanelY0) / 10);
  };
  if (!click_at(dir, kPanelToggleX, kPanelToggleY)) {
    why = "xdotool is missing (scripts/setup installs it)";
    return false;
  }
  // The shot that comes back is put to the test again, so one that does not show the panel is a
  // failure too.
  if (const auto panel = screenshot_when(dir, "gps-panel.png", changed); !panel || !changed(*panel)) {
    why = "the pill did not open the panel";
    return false;
  }
  // Over the Map section the wheel scrolls the panel, not the catalogue list.
  if (!scroll_at(dir, kMapSectionX, kMapSectionY, 60) ||
      !screenshot_when(dir, "gps-rows.png", [](const gustline::RgbaImage&) { return true; })) {
    why = "the panel could not be scrolled to its App section";
    return false;
  }
  // The click is part of the polled condition and is repeated until the log line appears, since
  // the row may not be in place at the first try.
  const bool reading = test_support::wait_until(
      [&] {
        click_at(dir, kConnectX, kConnectY);
        return slurp(err).find("GPS: reading positions from gpsd on port") != std::string::npos;
      },
      60s, 3s);
  if (!reading) why = "\"Connect GPS (gpsd)\" never started the reader:\n" + slurp(err);
  return reading;
}

// Each channel has to lie within tolerance by itself. x1 and y1 are exclusive, the rectangle is
// clipped to the image, and an empty or inverted one counts 0.
std::size_t count_colour(const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         int tolerance, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min<int>(x1, static_cast<int>(im.width));
  y1 = std::min<int>(y1, static_cast<int>(im.height));
  std::size_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + x) * 4];
      n += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance;
    }
  return n;
}

// Gives the top left corner of the first square, in reading order, whose side * side pixels all
// match the colour.
std::optional<std::array<int, 2>> solid_square(const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g,
                                               std::uint8_t b, int tolerance, int side) {
  const int w = static_cast<int>(im.width), h = static_cast<int>(im.height);
  // A side of 0 would find its 0 matching pixels anywhere, so it is refused along with squares
  // larger than the image.
  if (side <= 0 || side > w || side > h) return std::nullopt;
  // Matching pixels above and left of each corner, so every square's count
  // is four look-ups.
  std::vector<int> sums(static_cast<std::size_t>(w + 1) * (h + 1), 0);
  // The table has one more row and column than the image, left at zero, so the first row and
  // column of pixels need no case of their own.
  const auto at = [&](int x, int y) -> int& { return sums[static_cast<std::size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + x) * 4];
      const bool match = std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                         std::abs(p[2] - b) <= tolerance;
      // The part above and to the left is in both neighbours and is taken off once. In a fully
      // matching corner the entry for the second pixel of the second row is 2 + 2 - 1 + 1 = 4.
      at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (match ? 1 : 0);
    }
  for (int y = 0; y + side <= h; ++y)
    for (int x = 0; x + side <= w; ++x)
      if (at(x + side, y + side) - at(x, y + side) - at(x + side, y) + at(x, y) == side * side)
        return std::array<int, 2>{x, y};
  return std::nullopt;
}

// Counts text pixels including the smoothed edges, whose colour lies between ink and ground and
// which count_colour() would miss. A pixel counts when it lies on the line between the two colours
// and holds at least half ink.
std::size_t count_text_colour(const gustline::RgbaImage& im, std::array<std::uint8_t, 3> ink,
                              std::array<std::uint8_t, 3> ground, int tolerance, int x0, int y0, int x1,
                              int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min<int>(x1, static_cast<int>(im.width));
  y1 = std::min<int>(y1, static_cast<int>(im.height));
  // The channel where ink and ground differ most says how much ink a pixel holds.
  int widest = 0;
  for (int c = 1; c < 3; ++c)
    if (std::abs(ink[c] - ground[c]) > std::abs(ink[widest] - ground[widest])) widest = c;
  // The span is negative for dark ink on a light ground; the division below then has the same sign
  // above and below, so k still runs from 0 at the ground to 1 at the ink.
  const double span = ink[widest] - ground[widest];
  if (span == 0) return 0;
  std::size_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + x) * 4];
      const double k = (p[widest] - ground[widest]) / span;
      // With ink 255 on ground 0, a value of 128 gives 0.502 and stays, while 127 gives 0.498 and
      // is dropped. The room above 1 allows for rounding.
      if (k < 0.5 || k > 1.05) continue;
      bool near = true;
      // All channels must show the same share of ink, which turns away other colours that happen
      // to agree in the widest channel.
      for (int c = 0; c < 3 && near; ++c)
        near = std::abs(p[c] - (ground[c] + k * (ink[c] - ground[c]))) <= tolerance;
      n += near;
    }
  return n;
}

// The prefix matches each GET path, so all tile addresses get this one picture. The handler owns
// the bytes and does not depend on the caller's string.
void serve_tile(test_support::FixtureServer& server, std::string png) {
  server.route_prefix("GET", "/", [png = std::move(png)](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, png};
  });
}

// The black bands, 16 pixels wide along the left and top edges, make tile borders visible once
// tiles lie side by side. The colour fills the other 240 by 240 pixels.
std::string striped_tile_png(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rgba(256 * 256 * 4);
  for (std::uint32_t y = 0; y < 256; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) {
      std::uint8_t* p = &rgba[(y * 256 + x) * 4];
      const bool stripe = x < 16 || y < 16;
      p[0] = stripe ? 0 : r;
      p[1] = stripe ? 0 : g;
      p[2] = stripe ? 0 : b;
      p[3] = 255;
    }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = img.height = 256;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed. The second call writes the picture and
  // sets size to the bytes used, to which the string is then cut.
  png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// A pixel counts as changed when its channels differ by more than 12 in sum, so 4 + 4 + 4 is still
// the same. Images of different sizes are compared over the area they share, each with its own row
// width.
std::size_t screen_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0, int y0, int x1,
                           int y1) {
  std::size_t n = 0;
  const int w = static_cast<int>(std::min(a.width, b.width)),
            h = static_cast<int>(std::min(a.height, b.height));
  for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
      const auto* p = &a.pixels[(static_cast<std::size_t>(y) * a.width + static_cast<std::size_t>(x)) * 4];
      const auto* q = &b.pixels[(static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)) * 4];
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12;
    }
  return n;
}

// Prepares the servers and the environment but starts nothing: save() and then open() follow.
// Without a file, volume stays empty and scan_and_warnings() looks for the warnings alone.
KlotWarningsWindow::KlotWarningsWindow(const std::optional<std::filesystem::path>& klot) {
  if (klot) {
    volume = slurp(*klot);
    store.put("unidata-nexrad-level2", "2026/12/15/KLOT/KLOT20261215_175842_V06", volume,
              *base::parse_rfc3339("2026-12-15T17:59:30Z"));
  }
  test_support::serve_text(web, "/alerts/active", test_support::alerts_fixture("klot-warnings.geojson"));
  // save() does not create this folder, so it has to exist by then.
  std::filesystem::create_directories(config_dir(home.path()));
  env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://unidata-nexrad-level2.s3.amazonaws.com",
              store.server().base_url() + "/unidata-nexrad-level2");
  add_rewrite(env, std::string(dezova::service::kNwsApi), web.base_url());
  // No mesoscale discussion that day: the warnings' feeds answer, so no
  // feed's error card covers the map.
  test_support::serve_text(web, "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query",
                           R"({"type": "FeatureCollection", "features": []})");
  add_rewrite(env, std::string(dezova::service::kNoaaMapServices), web.base_url());
  // This is 30 s after the time the stored volume is dated and 78 s after the time in its name;
  // change the three together.
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
}

// Overrides these fields of whatever the caller passes in. The list of overlays is replaced, not
// extended, so add others to the result.
gustline::Settings KlotWarningsWindow::settings(gustline::Settings s) {
  s.setup_done = true;
  s.seeded_workspaces = true;
  s.overlays_on = {"Alerts"};
  return s;
}

bool KlotWarningsWindow::save(const gustline::Settings& s) const {
  return bool(gustline::try_save_settings_in(config_dir(home.path()), s));
}

// Writes no settings itself, so save() comes first. The pointer is then parked in the lower left
// corner, as one left over the map could change the pixels that settled() compares.
bool KlotWarningsWindow::open(std::string& why, const std::vector<std::string>& args) {
  window = open_window(args, env, home.path(), why);
  if (window.pid == -1) return false;
  move_pointer(home.path(), 5, kScreenH - 5);
  return true;
}

// Looks at four points on each edge, at 0.2 to 0.8 of its length, for red within a 5 by 5 block.
// Six in ten suffice, as labels or echoes may cover some: of 16 points 10 are enough (100 >= 96)
// and 9 are not (90 < 96).
bool klot_tornado_outlined(const gustline::RgbaImage& im, const gustline::Pane& view,
                           const gustline::PaneRect& rect) {
  int on_edge = 0, looked = 0;
  for (std::size_t e = 0; e + 1 < kKlotTornado.size(); ++e)
    for (int k = 1; k < 5; ++k) {
      const double t = k / 5.0;
      const auto& from = kKlotTornado[e];
      const auto& to = kKlotTornado[e + 1];
      const auto p = gustline::project_to_screen(view, rect, from[0] + t * (to[0] - from[0]),
                                                 from[1] + t * (to[1] - from[1]));
      ++looked;
      const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
      on_edge += count_colour(im, 255, 0, 0, 60, x - 2, y - 2, x + 3, y + 3) > 0;
    }
  return on_edge * 10 >= looked * 6;
}

// Counts reflectivity colours that the velocity table does not share, leaving out the two warning
// areas, whose own drawing would alter or imitate the echoes. The tables are sampled on the first
// call and kept, as polling calls this for one shot after another.
std::size_t klot_reflectivity_echoes(const gustline::RgbaImage& im, const gustline::Pane& view,
                                     std::array<int, 4> box, const gustline::PaneRect& rect) {
  static const auto ref = table_colours("REF"), vel = table_colours("VEL");
  using Ring = std::array<gustline::ScreenPoint, 5>;
  std::array<Ring, 2> rings;
  for (std::size_t i = 0; i < 5; ++i) {
    rings[0][i] = gustline::project_to_screen(view, rect, kKlotTornado[i][0], kKlotTornado[i][1]);
    rings[1][i] = gustline::project_to_screen(view, rect, kKlotSevere[i][0], kKlotSevere[i][1]);
  }
  // Inside a ring, or within the outline's width and its glow of an edge.
  constexpr double kMargin = 5;
  const auto covered = [&](int xi, int yi) {
    // The pixel's centre is what is tested.
    const double x = xi + 0.5, y = yi + 0.5;
    for (const Ring& r : rings) {
      bool inside = false;
      // j trails i and starts at the last point, so the ring is closed without a case of its own.
      for (std::size_t i = 0, j = 4; i < 5; j = i++) {
        const auto &a = r[i], &b = r[j];
        // An odd number of edges crossed to the right means inside. The first test is false for a
        // level edge, which also keeps the division from meeting zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // Finds the nearest point of the edge, held between its ends. Two equal points have no
        // length and are treated as one point. An offset of 3 and 4 pixels gives 9 + 16 = 25 and
        // is still covered.
        const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
        if (ex * ex + ey * ey <= kMargin * kMargin) return true;
      }
      if (inside) return true;
    }
    return false;
  };
  return own_colours_where(im, ref, vel, box, covered);
}

// The view the checks project with; it has to agree with the link given to open(), or they look in
// the wrong place.
gustline::Pane KlotWarningsWindow::pane() const {
  return klot_view(view_lon, view_lat, view_zoom);
}

// box is given for the standard screen and moved by half the difference in size, so it keeps its
// place relative to the middle: a window 200 pixels wider shifts it by 100.
bool KlotWarningsWindow::scan_and_warnings(const gustline::RgbaImage& im, std::array<int, 4> box) const {
  const gustline::PaneRect rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
  const int dx = (width - kScreenW) / 2, dy = (height - kScreenH) / 2;
  box = {box[0] + dx, box[1] + dy, box[2] + dx, box[3] + dy};
  if (!volume.empty() && klot_reflectivity_echoes(im, pane(), box, rect) < 200) return false;
  return klot_tornado_outlined(im, pane(), rect);
}

// Waits for a shot that equals the one before it within region and shows the scan and the
// warnings. The first shot cannot pass, having nothing to be compared with.
std::optional<gustline::RgbaImage> KlotWarningsWindow::settled(const std::string& name,
                                                               const std::array<int, 4>& region) const {
  std::optional<gustline::RgbaImage> previous;
  auto shot = screenshot_when(
      dir(), name,
      [&](const gustline::RgbaImage& im) {
        const bool still =
            previous && screen_changed(*previous, im, region[0], region[1], region[2], region[3]) == 0;
        // Kept whether or not this shot passes, so that each comparison is with the shot directly
        // before.
        previous = im;
        return still && scan_and_warnings(im);
      },
      180s);
  // What comes back is checked again for its content, though not for stillness.
  if (shot && !scan_and_warnings(*shot)) return std::nullopt;
  return shot;
}

// Binds F6 to the storm table, which open_storm_table() relies on, and opens the window on the
// given store. The caller owns the process it returns.
Child open_tampa_bay_window(const std::filesystem::path& home, const std::string& store_url, std::string& why,
                            const std::map<std::string, std::string>& extra_env) {
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  gustline::Binding table;
  table.shortcut.logical_key = gustline::LogicalKey::F6;
  table.action = gustline::binding_action::Palette{
      gustline::palette_action::OpenWindow{gustline::WindowKind::StormTable}};
  settings.keybinds = {table};
  if (!gustline::try_save_settings_in(config_dir(home), settings)) {
    why = "settings not written";
    return {};
  }
  auto env = window_env_without_basemap(home);
  add_rewrite(env, std::string(dezova::level3::kLevel3BucketUrl), store_url + "/bucket");
  add_rewrite(env, "https://tgftp.nws.noaa.gov", store_url + "/tgftp");
  env["GUSTLINE_TEST_NOW"] = "2021-04-19T19:10:00Z";
  // Applied last, so these win over the values above. A rewrite list given here replaces the one
  // just built instead of adding to it.
  for (const auto& [k, v] : extra_env) env[k] = v;
  return open_window({"gustline://goto/KTBW,-100.0,40.0,8"}, env, home, why);
}

// Expects the window of open_tampa_bay_window(). Clicks the panel's toggle, presses F6 and waits
// for a row in the table; first_row_y then holds the height of that row's first coloured pixel,
// and stays empty on failure.
std::optional<gustline::RgbaImage> open_storm_table(const std::filesystem::path& home, std::optional<int>& first_row_y) {
  first_row_y.reset();
  if (!screenshot_when(home, "start.png", [](const gustline::RgbaImage&) { return true; })) return std::nullopt;
  if (!click_at(home, kPanelToggleX, kPanelToggleY) || !press_key(home, "F6")) return std::nullopt;
  auto listed = screenshot_when(
      home, "table.png",
      [&](const gustline::RgbaImage& im) {
        // Each shot is judged afresh, so a height from an earlier one does not linger.
        first_row_y.reset();
        for (std::size_t y = 150; y < im.height / 2 && !first_row_y; ++y)
          for (std::size_t x = 16; x < 46; ++x) {
            const auto* p = &im.pixels[(y * im.width + x) * 4];
            // Takes red, yellow and green but not grey or blue: (200, 180, 60) passes, while (200,
            // 200, 200) fails for lack of distance from blue.
            if (std::max(p[0], p[1]) > 110 && std::max(p[0], p[1]) > p[2] + 40) {
              first_row_y = static_cast<int>(y);
              break;
            }
          }
        return first_row_y.has_value();
      },
      120s);
  // The height decides, not the shot, as a picture without a row is of no use to the caller.
  if (!first_row_y) return std::nullopt;
  return listed;
}

// Each line holds a window, a label and four numbers, parted by tabs. Lines without two tabs or
// with fewer than four numbers are passed over, so one that is not fully written yet does no harm.
std::vector<DrawnItem> drawn_items(const std::filesystem::path& file) {
  std::vector<DrawnItem> items;
  std::istringstream in(slurp(file));
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find('\t'), last = line.rfind('\t');
    if (first == std::string::npos || last == first) continue;
    // The window escapes line breaks, tabs and backslashes.
    const auto unescaped = [](std::string_view text) {
      std::string out;
      for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash is read together with the character after it, so an escaped backslash
        // followed by n gives a backslash and an n, not a line break. A lone one at the end is
        // kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
          out += text[i];
          continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      }
      return out;
    };
    DrawnItem item{unescaped(std::string_view(line).substr(0, first)),
                   unescaped(std::string_view(line).substr(first + 1, last - first - 1))};
    std::istringstream box(line.substr(last + 1));
    if (box >> item.min_x >> item.min_y >> item.max_x >> item.max_y) items.push_back(std::move(item));
  }
  return items;
}

}  // namespace window_test
