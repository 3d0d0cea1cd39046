/*
 * Opens the window with one action on F6, photographs it before and after that key, and tells from
 * the pixels whether a gridded layer was drawn. A test saves settings and launches through
 * grids_window, then grids_switch_on waits for a still screen, presses F6 and waits for change.
 * grids_switch_off presses the same toggle, so it belongs after a switch on and takes that step's
 * earlier shot. Counts leave out screen areas that change by themselves, and colours are compared
 * after blending in linear light.
 */
#include "app/tests/window/grid_window_steps.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/actions/key_actions.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"

namespace window_test {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string grids_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pixels lie row by row, four bytes each. The casts keep the product out of int; x and y must be
// inside the image, and the pointer lasts only as long as its pixels.
const std::uint8_t* grids_px(const gustline::RgbaImage& im, int x, int y) {
  return &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
}

namespace {

// The sRGB curve from a 0 to 255 value to linear light: 128 gives about 0.216, not 0.5.
double grids_linear(double c) {
  c /= 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The inverse of grids_linear; the clamp keeps the later rounding to a byte in range.
double grids_encoded(double l) {
  const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
  return std::clamp(c * 255.0, 0.0, 255.0);
}

// The three differences are summed and alpha is ignored: 4 in each channel makes 12 and is still
// the same pixel, 13 is a change.
bool grids_pixel_changed(const std::uint8_t* p, const std::uint8_t* q) {
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12;
}

// White at alpha 0.5 over black gives about 187.5 here, where mixing the encoded bytes would give
// 127.5.
double grids_blend_channel(std::uint8_t before, std::uint8_t colour, double alpha) {
  return grids_encoded(grids_linear(before) * (1 - alpha) + grids_linear(colour) * alpha);
}

}  // namespace

bool grids_blended(const std::uint8_t* before, const std::uint8_t* after, const std::uint8_t* colour,
                   double alpha, double tolerance) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(grids_blend_channel(before[k], colour[k], alpha) - after[k]) > tolerance) return false;
  return true;
}

std::array<std::uint8_t, 3> grids_blend(const std::uint8_t* before, const std::uint8_t* colour, double alpha) {
  std::array<std::uint8_t, 3> out{};
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<std::uint8_t>(std::lround(grids_blend_channel(before[k], colour[k], alpha)));
  return out;
}

// The entry's fourth byte is its alpha, scaled to 0 to 1. `code` must be below 256.
bool grids_shows_entry(const gustline::RgbaImage& before, const gustline::RgbaImage& after, int x, int y,
                       const gustline::Lut256& lut, std::size_t code) {
  const std::uint8_t* colour = &lut[4 * code];
  return grids_blended(grids_px(before, x, y), grids_px(after, x, y), colour, colour[3] / 255.0, 6);
}

// The public address comes first and the loopback one second, the order grids_window hands to
// add_rewrite.
std::pair<std::string, std::string> grids_bucket(test_support::ObjectStoreServer& store,
                                                 const std::string& bucket) {
  return {test_support::ObjectStoreServer::public_url(bucket), store.server().base_url() + "/" + bucket};
}

Child grids_window(const std::filesystem::path& home, gustline::GridOverlayKind field,
                   const std::vector<std::pair<std::string, std::string>>& rewrites, const std::string& link,
                   std::string& why, const std::string& now) {
  return grids_window(home, gustline::palette_action::ToggleField{field}, rewrites, link, why, now);
}

Child grids_window(const std::filesystem::path& home, const gustline::PaletteAction& action,
                   const std::vector<std::pair<std::string, std::string>>& rewrites, const std::string& link,
                   std::string& why, const std::string& now, bool default_keys) {
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  gustline::Binding b;
  b.shortcut.logical_key = gustline::LogicalKey::F6;
  b.action = gustline::binding_action::Palette{action};
  // A list of shortcuts, once given, is the whole of them.
  if (default_keys) settings.keybinds = gustline::default_keyboard_shortcuts();
  // Pushed after the defaults are assigned, since that assignment would drop a binding already in
  // the list.
  settings.keybinds.push_back(b);
  if (!gustline::try_save_settings_in(config_dir(home), settings)) {
    why = "settings not written";
    return {};
  }
  auto env = window_env_without_basemap(home);
  for (const auto& [from, to] : rewrites) add_rewrite(env, from, to);
  env["GUSTLINE_TEST_NOW"] = now;
  Child window = open_window({gustline_exe().string(), link}, env, home, why);
  // This corner is outside grids_in_map, so what the pointer does there is not counted. The F6
  // presses use the same point.
  if (window.pid != -1) move_pointer(home, 5, kGridsH - 5);
  return window;
}

// Web Mercator on a unit square: longitude -90 gives x 0.25, the equator gives y 0.5, and north is
// smaller. A latitude at a pole has no finite y.
gustline::Pane grids_view(const char* site, double lon, double lat, double zoom) {
  gustline::Pane p = gustline::new_pane(site, 0.5, 0.5, zoom);
  p.center_x = (lon + 180.0) / 360.0;
  const double s = std::sin(lat * M_PI / 180.0);
  p.center_y = 0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI);
  return p;
}

// floor picks the pixel holding the point even left of or above the window, where a plain cast
// would turn -0.4 into 0.
std::array<int, 2> grids_at(const gustline::Pane& view, double lon, double lat) {
  const auto p = gustline::project_to_screen(view, {0, 0, kGridsW, kGridsH}, lon, lat);
  return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

bool grids_in_map(int x, int y) {
  // The pill grows a line when a failing feed's next try is named.
  const bool pill = x < 320 && y < 130;
  return x >= 20 && x < kGridsW - 90 && y >= 90 && y < kGridsH - 110 && !pill;
}

bool grids_in_toasts(int x, int y) {
  // The map area runs down to row 689, so the second box takes rows 655 to 689 out of it for x 380
  // to 899.
  const bool column = x >= 860 && y >= 330 && y < 640;
  // A radar error's toast stands over the time bar for its few seconds.
  const bool over_time_bar = x >= 380 && x < 900 && y >= 655;
  return column || over_time_bar;
}

std::size_t grids_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0, int y0, int x1,
                          int y1) {
  std::size_t n = 0;
  // Clamping lets a region overhang the window; one that is empty or wholly outside counts 0. Both
  // shots must be at least kGridsW by kGridsH.
  for (int y = std::max(y0, 0); y < std::min(y1, kGridsH); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, kGridsW); ++x) {
      if (grids_in_toasts(x, y) || !grids_in_map(x, y)) continue;
      n += grids_pixel_changed(grids_px(a, x, y), grids_px(b, x, y));
    }
  return n;
}

std::pair<std::size_t, std::size_t> grids_explained(const gustline::RgbaImage& before,
                                                    const gustline::RgbaImage& after,
                                                    const gustline::Lut256& lut, int x0, int y0, int x1,
                                                    int y1) {
  std::size_t looked = 0, explained = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, kGridsH); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, kGridsW); ++x) {
      if (!grids_in_map(x, y) || grids_in_toasts(x, y)) continue;
      const auto* p = grids_px(before, x, y);
      const auto* q = grids_px(after, x, y);
      if (!grids_pixel_changed(p, q)) continue;
      ++looked;
      for (std::size_t code = 1; code < 256; ++code) {
        const std::uint8_t* colour = &lut[4 * code];
        // An entry with no alpha predicts an unchanged pixel, yet a shift of 5 in each channel
        // counts as changed (15 over 12) while staying within the tolerance of 6. Skipping such
        // entries keeps that shift from being explained by nothing drawn.
        if (colour[3] != 0 && grids_blended(p, q, colour, colour[3] / 255.0, 6)) {
          ++explained;
          // One matching entry is enough, so a pixel counts once and `explained` cannot pass
          // `looked`.
          break;
        }
      }
    }
  return {looked, explained};
}

std::optional<gustline::RgbaImage> grids_settled(const std::filesystem::path& home, const std::string& name,
                                                 const std::function<bool(const gustline::RgbaImage&)>& ready) {
  std::optional<gustline::RgbaImage> previous;
  return screenshot_when(
      home, name + "-before.png",
      [&](const gustline::RgbaImage& im) {
        // The first shot has nothing to compare with, so at least two are needed. The comparison
        // must come before `previous` is overwritten, or each shot would match itself.
        const bool still = previous && grids_changed(*previous, im) == 0;
        previous = im;
        return still && (!ready || ready(im));
      },
      180s);
}

GridsSwitch grids_switch_on(const std::filesystem::path& home, const std::string& name,
                            const GridsRegion& region, std::size_t enough,
                            const std::function<bool(const gustline::RgbaImage&)>& ready) {
  GridsSwitch out;
  out.before = grids_settled(home, name, ready);
  // Without a settled shot F6 is not pressed, and `after` stays empty on either failure.
  if (!out.before || !press_key(home, "F6", 5, kGridsH - 5)) return out;
  out.after = screenshot_when(
      home, name + "-after.png",
      [&](const gustline::RgbaImage& im) {
        // Kept in the result on each look, so after a timeout it still tells how far the last shot
        // got.
        out.changed = grids_changed(*out.before, im, region[0], region[1], region[2], region[3]);
        return out.changed > enough;
      },
      180s);
  return out;
}

std::size_t grids_switch_off(const std::filesystem::path& home, const std::string& name,
                             const gustline::RgbaImage& before, const GridsRegion& region) {
  // The largest size_t stands until a shot is compared, so a key that was not pressed cannot pass
  // for a region restored with 0 changes.
  std::size_t changed = static_cast<std::size_t>(-1);
  if (!press_key(home, "F6", 5, kGridsH - 5)) return changed;
  screenshot_when(
      home, name + "-off.png",
      [&](const gustline::RgbaImage& im) {
        changed = grids_changed(before, im, region[0], region[1], region[2], region[3]);
        return changed == 0;
      },
      120s);
  return changed;
}

}  // namespace window_test
