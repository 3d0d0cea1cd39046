#pragma once
// What every test of the real window needs: the executable started as a
// child with its own folders, the screen read back, keys and clicks sent
// through xdotool, and each file's `…OnDisplay` suite run again under its own
// `xvfb-run -a`, so files of window tests neither share a display nor count
// each other's cases.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/image/image.hpp"
#include "app/pane/camera.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/settings.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace window_test {

using namespace std::chrono_literals;

// The radar archive's buckets by name, as a loopback store is made with
// them and a case puts volumes into them.
inline const std::string kArchiveBucketName{radar_archive::kArchiveBucket};
inline const std::string kChunksBucketName{radar_archive::kChunksBucket};

// Set in the environment of the inner run; a `…OnDisplay` case skips
// without it (see `GUSTLINE_WINDOW_CASE`).
inline constexpr const char* kInner = "GUSTLINE_WINDOW_TEST_INNER";
bool on_display();

// Put first in every `…OnDisplay` case.
#define GUSTLINE_WINDOW_CASE() \
  if (!::window_test::on_display()) GTEST_SKIP() << "runs under its suite's UnderXvfb case"

// Runs this executable's `suite` under `xvfb-run -a` (a screen of `screen`,
// "1280x800" by default, the window's own start size) and checks that every
// case of it ran and passed. The runner's own suite must end in "Xvfb":
// CTest gives such a suite a batch of its own.
void run_suite_under_xvfb(const std::string& suite, const std::string& screen = "1280x800");

std::string slurp(const std::filesystem::path& p);

// A child started with an argument vector (never a shell), its output in files.
struct Child {
  pid_t pid = -1;
  std::filesystem::path out, err;
};
Child start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& dir, const std::string& name);
// The exit status, or -1 when it did not end within `limit` (it is then killed).
int wait_exit(const Child& c, std::chrono::seconds limit);

// SIGTERM to the window, then its exit status 0 within `limit`: how a case
// that is done with the window checks that it ends as asked. A failure
// carries the window's log.
::testing::AssertionResult ends_on_sigterm(const Child& c, std::chrono::seconds limit = 60s);

// How long the window took to end after `ask` (a click, say) and its status
// (-1 when it had to be killed at the limit, -2 when `ask` failed); the time
// is recorded as the case's `exit_ms` and printed.
std::pair<int, std::chrono::milliseconds> exit_timed(const Child& window, const std::function<bool()>& ask);
// The same after `signal` sent to the window.
std::pair<int, std::chrono::milliseconds> exit_timed(const Child& window, int signal);

// A failed check ends the window with the test, never leaves it running.
struct Reaper {
  pid_t pid;
  ~Reaper();
};

// The window's environment: folders under `home`, its own hand-off port.
std::map<std::string, std::string> window_env(const std::filesystem::path& home);
// As above, the vector basemap's host rewritten to a loopback port nobody
// listens on, so the window shows no basemap and reaches nothing.
std::map<std::string, std::string> window_env_without_basemap(const std::filesystem::path& home);
// As above, the services a window asks at start (the weather service, the
// outlooks, the map services, the radar archive's buckets) rewritten to
// `server`, so what a case does not serve answers there (404 unless routed)
// and nothing leaves the machine.
std::map<std::string, std::string> window_env_served(const std::filesystem::path& home,
                                                     const test_support::FixtureServer& server);
// Adds `from=to` to the environment's GUSTLINE_TEST_REWRITE list.
void add_rewrite(std::map<std::string, std::string>& env, const std::string& from, const std::string& to);

std::filesystem::path gustline_exe();
// Writes the default settings with the first-run guide done, so the
// welcome window does not cover the map a test looks at.
void write_settings_past_first_run(const std::filesystem::path& home);
std::filesystem::path config_dir(const std::filesystem::path& home);  // holds settings.json
std::filesystem::path cache_dir(const std::filesystem::path& home);

// Starts the window and waits for its first frame; the child, or pid -1
// with the reason in `why` when it never drew.
Child open_window(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const std::filesystem::path& home, std::string& why);

std::optional<gustline::RgbaImage> screenshot(const std::filesystem::path& dir, const std::string& name);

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

// Held for a while as a hand does: a press and its release within one event
// poll never reach a frame. `key` is an X keysym name ("F2", "question",
// "shift+question", "Escape"); the pointer rests at (x, y) meanwhile.
// A hold short of the toolkit's key repeat (`hold` under 0.275 s) moves the
// keyboard's focus one step per arrow.
bool press_key(const std::filesystem::path& dir, const std::string& key, int x = 900, int y = 400,
               double hold = 0.3);
// The keys pressed and released one after another with no pause between
// them, as xdotool sends them at once: a tap and its release, and a burst,
// reach the window within one event poll. The pointer rests at (x, y).
bool tap_keys(const std::filesystem::path& dir, const std::vector<std::string>& keys, int x = 900,
              int y = 400);
// Each key tapped, then two screenshots taken before the next: a held arrow
// can repeat when frames come slowly, and keys sent within one frame could
// reach the toolkit in one step, so a walk of the focus goes one key a frame.
bool step_keys(const std::filesystem::path& dir, const std::vector<std::string>& keys, int x = 900,
               int y = 400);
// What the desktop clipboard holds as text, none when nobody holds it.
std::optional<std::string> clipboard_text(const std::filesystem::path& dir);
// Types `text` into the focused field.
bool type_text(const std::filesystem::path& dir, const std::string& text);
// A left click at screen point (x, y), held as a hand holds it.
bool click_at(const std::filesystem::path& dir, int x, int y);
// The same with the secondary button.
bool right_click_at(const std::filesystem::path& dir, int x, int y);
// Moves the pointer to (x, y) and leaves it there.
bool move_pointer(const std::filesystem::path& dir, int x, int y);
// The X id of the first shown window that xdotool's search finds by `how`
// ("--pid", "4242" or "--name", "a title"), waited for; none when none showed.
std::optional<std::string> shown_window(const std::filesystem::path& dir,
                                        const std::vector<std::string>& how);
// Gives the keyboard focus to the shown window of process `pid`.
bool focus_window(const std::filesystem::path& dir, pid_t pid);
// `notches` turns of the mouse wheel at (x, y), down (towards the end of a
// scrolled list) or up.
bool scroll_at(const std::filesystem::path& dir, int x, int y, int notches, bool down = true);

// "Connect GPS (gpsd)" of the chase rows (shown with the `chase_log`
// setting on), reached as a user does on the 1280 x 800 screen: the pill's
// toggle opens the side panel (waited for on screen), the wheel over its Map
// section scrolls it to the App section at its end, and the button is
// clicked again and again until the window's log `err` says the reader runs,
// as gpsd may take a moment to listen. The panel is left open. False with
// the reason in `why` when a step failed. `panel_shown` tells the open
// panel on a screenshot; without it, the panel's column has changed from
// what the screen showed before the click.
bool connect_gps_through_app_menu(const std::filesystem::path& dir, const std::filesystem::path& err,
                                  std::string& why,
                                  std::function<bool(const gustline::RgbaImage&)> panel_shown = nullptr);
// The pill's toggle of the side panel.
inline constexpr int kPanelToggleX = 28, kPanelToggleY = 29;

// One item the window drew, as its `GUSTLINE_TEST_UI_TEXT` file tells it:
// the window it stood in, its label or text, and its box in points.
struct DrawnItem {
  std::string window, label;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool meets(const DrawnItem& o) const {
    return min_x < o.max_x && o.min_x < max_x && min_y < o.max_y && o.min_y < max_y;
  }
  int mid_x() const { return static_cast<int>(std::lround((min_x + max_x) / 2)); }
  int mid_y() const { return static_cast<int>(std::lround((min_y + max_y) / 2)); }
};
// The items of the last frame written to `file` (none while there is none).
std::vector<DrawnItem> drawn_items(const std::filesystem::path& file);
// The first of `items` drawn in a window whose title begins with `window`,
// its label beginning with `label`.
std::optional<DrawnItem> find_drawn(const std::vector<DrawnItem>& items, std::string_view window,
                                    std::string_view label);
// The same item read from `file` once it has stood still: a drawer slides
// in, so the first frames place its items elsewhere; the item is taken when
// two reads a second apart agree (the slide asks for frames as it moves).
// None when it never showed or never stood still within `limit`.
std::optional<DrawnItem> settled_drawn(const std::filesystem::path& file, std::string_view window,
                                       std::string_view label, std::chrono::seconds limit = 60s);

// The RGBA bytes of pixel (x, y), which must lie on the image.
inline const std::uint8_t* pixel_at(const gustline::RgbaImage& im, int x, int y) {
  return &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
}

// Pixels of the image within `tolerance` of (r, g, b) in every channel,
// inside [x0, x1) x [y0, y1) (clipped to the image).
std::size_t count_colour(const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         int tolerance, int x0 = 0, int y0 = 0, int x1 = 1 << 30, int y1 = 1 << 30);

// The top left corner of the first `side` x `side` square (rows from the
// top, then columns) whose every pixel lies within `tolerance` of (r, g, b):
// a filled swatch or picture, told apart from outlines and text of its
// colour however the window placed it. None when the screen has no such square.
std::optional<std::array<int, 2>> solid_square(const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g,
                                               std::uint8_t b, int tolerance, int side);

// Pixels of small text drawn in `ink` over the flat `ground`: the glyphs'
// anti-aliased edges blend the two, so a pixel counts when it lies within
// `tolerance` of a blend holding at least half the ink. Other colours of the
// same region (a slider of another blue, say) do not count.
std::size_t count_text_colour(const gustline::RgbaImage& im, std::array<std::uint8_t, 3> ink,
                              std::array<std::uint8_t, 3> ground, int tolerance, int x0 = 0, int y0 = 0,
                              int x1 = 1 << 30, int y1 = 1 << 30);

// Colours of one built-in table ("REF", "VEL", ...) over its range, for
// telling one moment's drawing from another's on the screen.
std::vector<gustline::Rgba> table_colours(std::string_view name);
// Pixels within `box` (x0, y0, x1, y1) whose colour lies near one of `mine`
// and far from every one of `other`: colours only that table draws.
std::size_t own_colours(const gustline::RgbaImage& im, const std::vector<gustline::Rgba>& mine,
                        const std::vector<gustline::Rgba>& other, std::array<int, 4> box);

// Rows of the radar colour bar's column (down the right edge of a pane
// filling the window, at its default 1280 x 800 or `width` x `height` at the
// screen's top left) whose colour is `table`'s at that row's value, counted
// in each quarter of the bar from the bottom up (rows under a tick label do
// not match).
std::array<int, 4> colour_bar_rows_matching(const gustline::RgbaImage& im, const gustline::ColorTable& table,
                                            int width = 1280, int height = 800);

// A basemap tile: magenta with a black stripe along its west and north
// edges, so the screen shows where the tile grid lies. Another fill colour
// gives a second basemap that tells itself apart.
std::string striped_tile_png(std::uint8_t r = 230, std::uint8_t g = 30, std::uint8_t b = 200);

// Every GET of `server` answered with the tile `png`: a basemap whose tiles
// all look alike.
void serve_tile(test_support::FixtureServer& server, std::string png);

// The view of the KLOT cases: the radar in the middle; the volume's echoes
// stand near it, the window's top-left corner (the pill and the product
// row) over bare map.
inline constexpr double kKlotViewLon = -88.08, kKlotViewLat = 41.6, kKlotViewZoom = 7;
inline constexpr const char* kKlotViewLink = "gustline://goto/KLOT,-88.08,41.6,7";
inline constexpr int kScreenW = 1280, kScreenH = 800;
// The tornado warning of `klot-warnings.geojson`, south-west of the radar.
inline constexpr std::array<std::array<double, 2>, 5> kKlotTornado{
    {{-88.45, 41.45}, {-88.25, 41.56}, {-88.13, 41.46}, {-88.33, 41.34}, {-88.45, 41.45}}};
// The pane a window of the default size fills.
inline constexpr gustline::PaneRect kScreenPane{0, 0, kScreenW, kScreenH};
// The tornado warning's red outline on `im` at three in five of the points
// looked at (four along each edge), the map seen as `view` in a pane
// filling the screen (or `rect`, a window of another size).
bool klot_tornado_outlined(const gustline::RgbaImage& im, const gustline::Pane& view,
                           const gustline::PaneRect& rect = kScreenPane);
// The severe thunderstorm warning of the same file, over the city.
inline constexpr std::array<std::array<double, 2>, 5> kKlotSevere{
    {{-87.86, 41.7}, {-87.64, 41.82}, {-87.52, 41.71}, {-87.74, 41.6}, {-87.86, 41.7}}};
// Pixels within `box` in colours only the reflectivity table draws, leaving
// out both warnings' polygons and a few pixels round them: their red and
// amber fills come near the table's upper colours, so an empty map with the
// warnings on it would count a couple of hundred "echoes" of its own.
std::size_t klot_reflectivity_echoes(const gustline::RgbaImage& im, const gustline::Pane& view,
                                     std::array<int, 4> box, const gustline::PaneRect& rect = kScreenPane);

// Pixels of [x0, x1) x [y0, y1) that differ between two shots of the screen.
std::size_t screen_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0, int y0, int x1,
                           int y1);

// The storm-day window over the Tampa Bay storm products a store serves at
// `store_url` ("/bucket" for the products, "/tgftp" for the texts), at
// 19:10Z on 2021-04-19, F6 bound to the storm table, the view far west of
// the cells so no ring is in sight; pid -1 with the reason in `why` when it
// never drew.
// `extra_env` joins the window's environment.
Child open_tampa_bay_window(const std::filesystem::path& home, const std::string& store_url, std::string& why,
                            const std::map<std::string, std::string>& extra_env = {});
// Opens the storm table there (the panel shut first, so the table takes the
// left edge) and waits for its first row: the first Sev number in its left
// column (the ramp runs green to amber to red, far from blue; the header is
// grey). The shot with the row, and its y in `first_row_y`; none when no row
// showed.
std::optional<gustline::RgbaImage> open_storm_table(const std::filesystem::path& home, std::optional<int>& first_row_y);

// A window over what a user at KLOT sees on a storm day: the real volume as
// the newest scan of the test day from a loopback archive bucket, and two
// warnings around the radar (a tornado warning south-west of it) as the
// active list of a loopback alerts service, at the test day's clock. The
// case writes the settings (`save`, or a file of its own) and opens the
// window when it is ready; `env` is the window's and may be added to before.
struct KlotWarningsWindow {
  test_support::ObjectStoreServer store{{"unidata-nexrad-level2"}};
  test_support::FixtureServer web;
  test_support::TempDir home;
  std::string volume;
  std::map<std::string, std::string> env;
  Child window;

  // No volume: the archive lists an empty day, and the timeline stays empty.
  explicit KlotWarningsWindow(const std::optional<std::filesystem::path>& klot);
  const std::filesystem::path& dir() const { return home.path(); }
  // Where the window is opened (`open`'s link says so when a case moves it).
  double view_lon = kKlotViewLon, view_lat = kKlotViewLat, view_zoom = kKlotViewZoom;
  gustline::Pane pane() const;
  // The window's size (a case that resizes it says so): the view's middle
  // stays in the window's middle.
  int width = kScreenW, height = kScreenH;

  // `s` past the first run and its starter workspaces (nothing covers the
  // map), with the warnings layer on.
  static gustline::Settings settings(gustline::Settings s = gustline::default_settings());
  bool save(const gustline::Settings& s) const;
  // Starts the window with `args` and parks the pointer in a corner; false
  // with the reason in `why` when it never drew.
  bool open(std::string& why, const std::vector<std::string>& args = {kKlotViewLink});

  // The scan's reflectivity around the radar (when the store has the
  // volume) within `box` (of a window of the default size: moved with the
  // window's middle at another size), and the tornado warning's red
  // outline along the polygon's edges, both on screen.
  bool scan_and_warnings(const gustline::RgbaImage& im, std::array<int, 4> box = {340, 150, 940, 650}) const;
  // Shots until the scan and the warnings are on screen and two shots in a
  // row agree over `region` (x0, y0, x1, y1 on the screen); none when they
  // never were.
  std::optional<gustline::RgbaImage> settled(const std::string& name, const std::array<int, 4>& region) const;
};

}  // namespace window_test
