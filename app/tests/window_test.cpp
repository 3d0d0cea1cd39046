// The real executable's window on a real X server. `Window.UnderXvfb` runs
// the `WindowOnDisplay` cases again under `xvfb-run -a`; those cases start
// gustline as a user would, wait for its first frame, take a screenshot of
// the screen, hand it a deep link from a second start, and end it with
// SIGTERM, after which its settings file must be whole.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <png.h>

#include "app/image/image.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tiles/vector_source.hpp"
#include "app/tiles/vector_style.hpp"
#include "base/fs.hpp"
#include "base/json_value.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"
#include "test-support/wait.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string window_slurp(const std::filesystem::path& p) {
  return base::read_file(p).value_or("");
}

// A child started with an argument vector (never a shell), its output in files.
struct Child {
  pid_t pid = -1;
  std::filesystem::path out, err;
};

Child start(const std::vector<std::string>& argv_s, const std::map<std::string, std::string>& env,
            const std::filesystem::path& dir, const std::string& name) {
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::string key = kv.substr(0, kv.find('='));
    if (!env.contains(key) && !key.starts_with("GUSTLINE_") && !key.starts_with("XDG_")) env_s.push_back(kv);
  }
  for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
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
  if (posix_spawnp(&c.pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

// The exit status, or -1 when it did not end within `limit` (it is then killed).
int wait_exit(const Child& c, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int st = 0;
  while (::waitpid(c.pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

constexpr const char* kInner = "GUSTLINE_WINDOW_TEST_INNER";

// The window's environment: folders under `home`, its own hand-off port.
std::map<std::string, std::string> window_env(const std::filesystem::path& home) {
  return {
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"GUSTLINE_TEST_INSTANCE_PORT", std::to_string(test_support::free_loopback_port())},
      // Mesa's software rasteriser leaves two blocks of its JIT behind at
      // exit, which no frame of ours allocates; the leak check of our own
      // code is the unit tests' (the record, the frame, the settings).
      {"ASAN_OPTIONS", "detect_leaks=0"},
  };
}

// The default basemap is drawn from vector tiles: their host is a loopback
// port nobody listens on, so the window shows no basemap and reaches nothing.
std::map<std::string, std::string> window_env_without_basemap(const std::filesystem::path& home) {
  auto env = window_env(home);
  env["GUSTLINE_TEST_REWRITE"] = std::string(gustline::vector_tile_host()) +
                                 "=http://127.0.0.1:" + std::to_string(test_support::free_loopback_port());
  return env;
}

// A failed check ends the window with the test, never leaves it running.
struct Reaper {
  pid_t pid;
  ~Reaper() {
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

std::optional<gustline::RgbaImage> screenshot(const std::filesystem::path& dir, const std::string& name) {
  const auto shot = dir / name;
  const Child grab = start({"import", "-window", "root", shot.string()}, {}, dir, name);
  if (grab.pid == -1 || wait_exit(grab, 60s) != 0) return std::nullopt;
  auto image = gustline::decode_image(window_slurp(shot));
  if (!image) return std::nullopt;
  return std::move(*image);
}

// Screenshots until `holds` accepts one or `limit` passes: what was drawn
// reaches the screen some frames later, so a test waits for what it checks
// instead of sleeping. The last screenshot taken, none when none could be.
template <class Holds>
std::optional<gustline::RgbaImage> screenshot_when(const std::filesystem::path& dir, const std::string& name,
                                                   Holds holds, std::chrono::seconds limit = 60s) {
  std::optional<gustline::RgbaImage> last;
  test_support::wait_until(
      [&] {
        last = screenshot(dir, name);
        return last && holds(*last);
      },
      limit, 250ms);
  return last;
}

TEST(Window, UnderXvfb) {
  if (std::getenv(kInner)) GTEST_SKIP() << "this is the run under Xvfb";
  test_support::TempDir dir;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const Child c = start({"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", self,
                         "--gtest_filter=WindowOnDisplay.*", "--gtest_brief=0"},
                        {{kInner, "1"}}, dir.path(), "inner");
  ASSERT_NE(c.pid, -1) << "xvfb-run is missing (scripts/setup installs it)";
  const int status = wait_exit(c, 300s);
  const std::string out = window_slurp(c.out) + window_slurp(c.err);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 4 tests"), std::string::npos) << out;
}

TEST(WindowOnDisplay, OpensDrawsTakesALinkAndSavesOnSigterm) {
  if (!std::getenv(kInner) || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under Window.UnderXvfb";
  test_support::TempDir home;
  const auto config = home.path() / "config" / "gustline" / "config";
  const auto cache = home.path() / "cache" / "gustline" / "cache";
  std::filesystem::create_directories(config);
  // A crash report of the last run: its notice is what the first frames show.
  std::ofstream(config / "last-panic.txt")
      << "Gustline 0.12.0-beta.1 on linux\n2026-12-15 10:00:00Z\n\npanic: test\n";
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  const auto env = window_env_without_basemap(home.path());
  const Child window = start({exe, "gustline://goto/KTLX,-97.3,35.3,9"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  const bool drawn = test_support::wait_until(
      [&] { return window_slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s);
  ASSERT_TRUE(drawn) << window_slurp(window.err);
  // The screen as the user sees it: not one flat colour.
  std::set<std::uint32_t> colours;
  std::size_t bright = 0;
  const auto image = screenshot_when(home.path(), "shot.png", [&](const gustline::RgbaImage& im) {
    colours.clear();
    bright = 0;
    for (std::size_t i = 0; i + 3 < im.pixels.size(); i += 4) {
      const auto* p = &im.pixels[i];
      colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
      if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++bright;
    }
    return colours.size() > 8u && bright > 100u;
  });
  ASSERT_TRUE(image) << "no screenshot (ImageMagick's import is missing? scripts/setup installs it)";
  EXPECT_EQ(image->width, 1280u);
  EXPECT_GT(colours.size(), 8u) << "a blank screen";
  EXPECT_GT(bright, 100u) << "no text drawn";

  // A second start hands its link over and ends; the window takes it.
  const Child second = start({exe, "gustline://goto/KAMA,-101.7,35.2,7"}, env, home.path(), "second");
  EXPECT_EQ(wait_exit(second, 60s), 0) << window_slurp(second.err);
  EXPECT_NE(window_slurp(second.err).find("handed gustline://goto/KAMA"), std::string::npos)
      << window_slurp(second.err);
  EXPECT_TRUE(test_support::wait_until([&] { return !std::filesystem::exists(cache / "goto.txt"); }, 30s))
      << "the window never took the link";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << window_slurp(window.err);
  const std::string text = window_slurp(config / "settings.json");
  const auto doc = base::json::parse_document(text);
  ASSERT_TRUE(doc) << text;
  const auto* view = doc->find("last_view");
  ASSERT_TRUE(view && view->find("site")) << text;
  EXPECT_EQ(*view->find("site")->as_string(), "KAMA");
  EXPECT_FALSE(std::filesystem::exists(config / "settings.tmp"));
  EXPECT_EQ(std::filesystem::status(config / "settings.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A basemap tile: magenta with a black stripe along its west and north
// edges, so the screen shows where the tile grid lies.
std::string striped_tile_png() {
  std::vector<std::uint8_t> rgba(256 * 256 * 4);
  for (std::uint32_t y = 0; y < 256; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) {
      std::uint8_t* p = &rgba[(y * 256 + x) * 4];
      const bool stripe = x < 16 || y < 16;
      p[0] = stripe ? 0 : 230;
      p[1] = stripe ? 0 : 30;
      p[2] = stripe ? 0 : 200;
      p[3] = 255;
    }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = img.height = 256;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

bool magenta(const std::uint8_t* p) {
  return p[0] > 120 && p[1] < 90 && p[2] > 80;
}
bool black(const std::uint8_t* p) {
  return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

// Where the tile grid's stripes start along a row (step 1, 0) or a column
// (step 0, 1), modulo the tile size: the first black pixel after magenta.
std::optional<int> stripe_phase(const gustline::RgbaImage& im, int x0, int y0, int dx, int dy) {
  for (int i = 1; i < 600; ++i) {
    const int x = x0 + i * dx, y = y0 + i * dy;
    if (x >= static_cast<int>(im.width) || y >= static_cast<int>(im.height)) break;
    const auto at = [&](int px, int py) {
      return &im.pixels[(static_cast<std::size_t>(py) * im.width + px) * 4];
    };
    if (black(at(x, y)) && magenta(at(x - dx, y - dy))) return (dx ? x : y) % 256;
  }
  return std::nullopt;
}

TEST(WindowOnDisplay, ShowsBasemapTilesAndFollowsADrag) {
  if (!std::getenv(kInner) || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under Window.UnderXvfb";
  test_support::FixtureServer tiles;
  const std::string tile = striped_tile_png();
  tiles.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
  });
  test_support::TempDir home;
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  auto env = window_env(home.path());
  // A raster pane still asks for the vector tiles' place names: their host
  // is a loopback port nobody listens on.
  env["GUSTLINE_TEST_REWRITE"] = "https://tile.openstreetmap.org=" + tiles.base_url() + "," +
                                 std::string(gustline::vector_tile_host()) +
                                 "=http://127.0.0.1:" + std::to_string(test_support::free_loopback_port());
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";

  const Child window = start({exe, "gustline://goto/KLOT,-88.08,41.6,7,bm:osm"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  ASSERT_TRUE(test_support::wait_until(
      [&] { return window_slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s))
      << window_slurp(window.err);
  // 1280 x 800 points at zoom 7 need 6 x 5 tiles, or 6 x 4.
  ASSERT_TRUE(test_support::wait_until([&] { return tiles.request_count() >= 24; }, 60s))
      << tiles.request_count();
  for (const auto& r : tiles.requests()) EXPECT_TRUE(r.path.starts_with("/7/")) << r.path;

  std::size_t tinted = 0;
  const auto before = screenshot_when(home.path(), "before.png", [&](const gustline::RgbaImage& im) {
    tinted = 0;
    for (std::size_t i = 0; i + 3 < im.pixels.size(); i += 4) tinted += magenta(&im.pixels[i]);
    return tinted > im.pixels.size() / 4 / 2 && stripe_phase(im, 0, 400, 1, 0) &&
           stripe_phase(im, 640, 0, 0, 1);
  });
  ASSERT_TRUE(before);
  EXPECT_GT(tinted, before->pixels.size() / 4 / 2) << "the basemap tiles are not on screen";
  const auto col0 = stripe_phase(*before, 0, 400, 1, 0);
  const auto row0 = stripe_phase(*before, 640, 0, 0, 1);
  ASSERT_TRUE(col0 && row0);

  const Child drag =
      start({"xdotool", "mousemove", "600",     "380", "sleep", "0.4", "mousedown", "1",   "sleep",
             "0.4",     "mousemove", "640",     "400", "sleep", "0.4", "mousemove", "680", "420",
             "sleep",   "0.4",       "mouseup", "1",   "sleep", "0.2", "mousemove", "5",   "5"},
            {}, home.path(), "xdotool");
  ASSERT_NE(drag.pid, -1) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_EQ(wait_exit(drag, 60s), 0) << window_slurp(drag.err);
  // Until the map has moved by the drag (or the limit passes).
  const auto moved = [&](const gustline::RgbaImage& im) {
    const auto col = stripe_phase(im, 0, 400, 1, 0), row = stripe_phase(im, 640, 0, 0, 1);
    return col && row && std::abs((*col - *col0 + 256) % 256 - 80) <= 3 &&
           std::abs((*row - *row0 + 256) % 256 - 40) <= 3;
  };
  const auto after = screenshot_when(home.path(), "after.png", moved);
  ASSERT_TRUE(after);
  const auto col1 = stripe_phase(*after, 0, 400, 1, 0);
  const auto row1 = stripe_phase(*after, 640, 0, 0, 1);
  ASSERT_TRUE(col1 && row1);
  // The map followed the pointer 80 points east and 40 south.
  EXPECT_NEAR((*col1 - *col0 + 256) % 256, 80, 3) << *col0 << " -> " << *col1;
  EXPECT_NEAR((*row1 - *row0 + 256) % 256, 40, 3) << *row0 << " -> " << *row1;

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << window_slurp(window.err);
}

// A vector basemap: the TileJSON and the tiles from a loopback server, each
// tile one water polygon over its whole extent, so the screen takes the
// style's water colour.
TEST(WindowOnDisplay, DrawsTheVectorBasemap) {
  if (!std::getenv(kInner) || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under Window.UnderXvfb";
  const std::string host(gustline::vector_tile_host());
  const std::string tile = test_support::write_vector_tile(
      {{"water",
        {test_support::MvtFeature(test_support::MvtGeom::polygon,
                                  {{{-64, -64}, {4160, -64}, {4160, 4160}, {-64, 4160}, {-64, -64}}})}}});
  test_support::FixtureServer server;
  server.route("GET", "/planet", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200,
                                         {{"Content-Type", "application/json"}},
                                         R"({"tiles":[")" + host + R"(/planet/{z}/{x}/{y}.pbf"]})"};
  });
  server.route_prefix("GET", "/planet/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/x-protobuf"}}, tile};
  });
  test_support::TempDir home;
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  auto env = window_env(home.path());
  env["GUSTLINE_TEST_REWRITE"] = host + "=" + server.base_url();
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  const Child window =
      start({exe, "gustline://goto/KLOT,-88.08,41.6,7,bm:liberty"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  ASSERT_TRUE(test_support::wait_until(
      [&] { return window_slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s))
      << window_slurp(window.err);
  const auto tile_requests = [&] {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path.starts_with("/planet/7/");
    return n;
  };
  // 1280 x 800 points at zoom 7 need 6 x 5 tiles, or 6 x 4.
  ASSERT_TRUE(test_support::wait_until([&] { return tile_requests() >= 24; }, 60s)) << tile_requests();
  const std::uint32_t water =
      gustline::vector_fill_color(gustline::VectorStyle::Liberty, "water", "").value();
  const int wr = static_cast<int>(water >> 16), wg = static_cast<int>(water >> 8 & 255),
            wb = static_cast<int>(water & 255);
  std::size_t watery = 0;
  const auto shot = screenshot_when(home.path(), "vector.png", [&](const gustline::RgbaImage& im) {
    watery = 0;
    for (std::size_t i = 0; i + 3 < im.pixels.size(); i += 4) {
      const auto* p = &im.pixels[i];
      watery += std::abs(p[0] - wr) <= 12 && std::abs(p[1] - wg) <= 12 && std::abs(p[2] - wb) <= 12;
    }
    return watery > im.pixels.size() / 4 / 2;
  });
  ASSERT_TRUE(shot);
  EXPECT_GT(watery, shot->pixels.size() / 4 / 2)
      << "the vector basemap is not on screen (water " << std::hex << water << ")";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << window_slurp(window.err);
}

// Bindings from the settings file: F2 splits the map into two panes with the
// active one outlined, F4 saves them as a workspace.
TEST(WindowOnDisplay, BoundKeysSplitThePanesAndSaveAWorkspace) {
  if (!std::getenv(kInner) || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under Window.UnderXvfb";
  test_support::TempDir home;
  const auto config = home.path() / "config" / "gustline" / "config";
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  gustline::Binding panes, save;
  panes.shortcut.logical_key = gustline::LogicalKey::F2;
  panes.action = gustline::binding_action::Palette{gustline::palette_action::SetPanes{2}};
  save.shortcut.logical_key = gustline::LogicalKey::F4;
  save.action = gustline::binding_action::Palette{gustline::palette_action::SaveWorkspace{}};
  settings.keybinds = {panes, save};
  settings.seeded_workspaces = true;  // no starter workspaces: the saved one is the first
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  const auto env = window_env_without_basemap(home.path());
  const Child window = start({exe, "gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  ASSERT_TRUE(test_support::wait_until(
      [&] { return window_slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s))
      << window_slurp(window.err);
  // Held for a while as a hand does: a press and its release within one
  // event poll never reach a frame.
  const auto press = [&](const std::string& key) {
    const Child k =
        start({"xdotool", "mousemove", "900", "400", "keydown", key, "sleep", "0.3", "keyup", key}, {},
              home.path(), "xdotool-" + key);
    return k.pid != -1 && wait_exit(k, 60s) == 0;
  };
  ASSERT_TRUE(press("F2")) << "xdotool is missing (scripts/setup installs it)";
  // The active pane's outline in the theme's accent, down its left edge.
  std::size_t accent = 0;
  const auto shot = screenshot_when(home.path(), "panes.png", [&](const gustline::RgbaImage& im) {
    accent = 0;
    for (std::size_t y = 0; y < im.height; ++y) {
      const auto* p = &im.pixels[(y * im.width + 1) * 4];
      accent += std::abs(p[0] - 77) <= 6 && std::abs(p[1] - 163) <= 6 && std::abs(p[2] - 255) <= 6;
    }
    return accent > im.height / 2;
  });
  ASSERT_TRUE(shot);
  EXPECT_GT(accent, shot->height / 2) << "no active outline after F2";
  ASSERT_TRUE(press("F4"));
  EXPECT_TRUE(test_support::wait_until(
      [&] { return window_slurp(config / "settings.json").find("Workspace 1") != std::string::npos; }, 60s));
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << window_slurp(window.err);
  const std::string text = window_slurp(config / "settings.json");
  const auto doc = base::json::parse_document(text);
  ASSERT_TRUE(doc) << text;
  const auto* list = doc->find("workspaces") ? doc->find("workspaces")->as_array() : nullptr;
  ASSERT_TRUE(list && list->size() == 1u) << text;
  const auto& saved = list->front();
  ASSERT_TRUE(saved.find("name") && saved.find("name")->as_string()) << text;
  EXPECT_EQ(*saved.find("name")->as_string(), "Workspace 1");
  const auto* snaps = saved.find("panes") ? saved.find("panes")->as_array() : nullptr;
  ASSERT_TRUE(snaps && snaps->size() == 2u) << text;
  for (const auto& snap : *snaps) {
    ASSERT_TRUE(snap.find("site") && snap.find("site")->as_string()) << text;
    EXPECT_EQ(*snap.find("site")->as_string(), "KLOT");
  }
}

}  // namespace
