// The drawn chrome of the real window on an X server of its own: the pill's
// card at the top left over striped basemap tiles, F8 trading it for the
// streamer hint's box at the top right and back, and a click on the drawn
// Close button ending the program with status 0 and its settings written;
// the button column's "Background map" opening the basemap picker, whose
// card with the magenta preview tile switches the map to magenta tiles.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "app/tests/window_support.hpp"
#include "app/tiles/basemap.hpp"
#include "app/ui/tour/tour_view.hpp"

#include "base/json_value.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ChromeXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("ChromeOnDisplay");
}

// The tile's magenta.
constexpr std::uint8_t kTileR = 230, kTileG = 30, kTileB = 200;

// The magenta dimmed by the hint's black at alpha 150 (about 95, 12, 82,
// darker still where blending happens in linear light).
std::size_t dimmed_magenta(const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
  std::size_t n = 0;
  for (int y = std::max(y0, 0); y < std::min<int>(y1, static_cast<int>(im.height)); ++y)
    for (int x = std::max(x0, 0); x < std::min<int>(x1, static_cast<int>(im.width)); ++x) {
      const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
      n += p[0] >= 30 && p[0] <= 150 && p[1] <= 30 && p[2] >= 25 && p[2] <= 135 && p[0] > p[2];
    }
  return n;
}

std::size_t area_of(int x0, int y0, int x1, int y1) {
  return static_cast<std::size_t>((x1 - x0) * (y1 - y0));
}

std::size_t magenta_in(const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
  return count_colour(im, kTileR, kTileG, kTileB, 8, x0, y0, x1, y1);
}

// The pill's card: little magenta in its corner, the tiles beside it, and no
// streamer hint at the top right.
bool pill_shown(const gustline::RgbaImage& im) {
  return magenta_in(im, 14, 14, 200, 40) < area_of(14, 14, 200, 40) / 5 &&
         magenta_in(im, 500, 60, 900, 400) > area_of(500, 60, 900, 400) / 2 &&
         dimmed_magenta(im, 1153, 12, 1206, 32) < 50;
}

// Observation mode: the tiles where the pill was, the hint's dark box at the top right.
bool hint_shown(const gustline::RgbaImage& im) {
  return magenta_in(im, 14, 14, 200, 40) > area_of(14, 14, 200, 40) / 2 &&
         dimmed_magenta(im, 1153, 12, 1206, 32) > 400;
}

// The window over the striped magenta tiles of a loopback host, at KLOT;
// it writes what it draws to `drawn` when asked to.
struct ChromeWindow {
  test_support::FixtureServer tiles;
  std::string tile = striped_tile_png(kTileR, kTileG, kTileB);
  test_support::TempDir home, texts;
  std::filesystem::path drawn = texts.path() / "drawn.txt";
  Child window;

  explicit ChromeWindow(std::string& why, bool record_drawn = false) {
    tiles.route_prefix("GET", "/", [this](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
    });
    write_settings_past_first_run(home.path());
    auto env = window_env_without_basemap(home.path());
    add_rewrite(env, "https://tile.openstreetmap.org", tiles.base_url());
    if (record_drawn) env["GUSTLINE_TEST_UI_TEXT"] = drawn.string();
    window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:osm"}, env, home.path(), why);
  }
};

TEST(ChromeOnDisplay, PillHintAndACloseByTheDrawnButton) {
  GUSTLINE_WINDOW_CASE();
  std::string why;
  ChromeWindow w(why);
  const Child& window = w.window;
  const test_support::TempDir& home = w.home;
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto first = screenshot_when(home.path(), "pill.png", pill_shown);
  ASSERT_TRUE(first);
  EXPECT_TRUE(pill_shown(*first)) << "no pill card at the top left over the tiles";

  ASSERT_TRUE(press_key(home.path(), "F8")) << "xdotool is missing (scripts/setup installs it)";
  const auto streamer = screenshot_when(home.path(), "hint.png", hint_shown);
  ASSERT_TRUE(streamer);
  EXPECT_TRUE(hint_shown(*streamer)) << "F8 did not swap the pill for the hint's box";

  ASSERT_TRUE(press_key(home.path(), "F8"));
  const auto back = screenshot_when(home.path(), "back.png", pill_shown);
  ASSERT_TRUE(back);
  EXPECT_TRUE(pill_shown(*back)) << "F8 again did not bring the pill back";

  // The Close button: the rightmost of the buttons whose right edge stands
  // 70 points left of the window's right edge, 8 below its top.
  ASSERT_TRUE(click_at(home.path(), 1280 - 70 - 10, 8 + 12));
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  const std::string text = slurp(config_dir(home.path()) / "settings.json");
  const auto doc = base::json::parse_document(text);
  ASSERT_TRUE(doc) << text;
  EXPECT_TRUE(doc->find("last_view")) << text;
}

// A colour of the tiles: their magenta, the black of their stripes or a
// blend of the two along a stripe's edge.
bool on_the_tiles(const std::uint8_t* p) {
  constexpr double m[3] = {kTileR, kTileG, kTileB};
  constexpr double mm = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  const double t = std::clamp((p[0] * m[0] + p[1] * m[1] + p[2] * m[2]) / mm, 0.0, 1.0);
  for (int c = 0; c < 3; ++c)
    if (std::abs(p[c] - t * m[c]) > 16) return false;
  return true;
}

// Pixels of [x0, x1) x [y0, y1) that `holds` accepts (it is given a pixel's RGB).
template <class Holds>
std::size_t chrome_pixels(const gustline::RgbaImage& im, int x0, int y0, int x1, int y1, Holds holds) {
  std::size_t n = 0;
  for (int y = std::max(y0, 0); y < std::min<int>(y1, static_cast<int>(im.height)); ++y)
    for (int x = std::max(x0, 0); x < std::min<int>(x1, static_cast<int>(im.width)); ++x)
      n += holds(&im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4]);
  return n;
}

// Pixels of the box in no colour of the tiles.
std::size_t off_the_tiles(const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
  return chrome_pixels(im, x0, y0, x1, y1, [](const std::uint8_t* p) { return !on_the_tiles(p); });
}

// F8 shows the map alone: the time scrubber, whose card and strip fill their
// box at the bottom while the pill shows, leaves the tiles whole there in
// observation mode, and comes back with the pill.
TEST(ChromeOnDisplay, ObservationModeLeavesNoScrubberOnTheMap) {
  GUSTLINE_WINDOW_CASE();
  std::string why;
  ChromeWindow w(why, true);
  ASSERT_NE(w.window.pid, -1) << why;
  const Reaper reaper{w.window.pid};

  // The scrubber's box as the window drew it (its first frame is laid out
  // unseen where the toolkit puts a new window: the box counts once the
  // screen shows the card filling it).
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::size_t area = 0;
  const auto card_drawn = [&](const gustline::RgbaImage& im) {
    return area > 0 && pill_shown(im) && off_the_tiles(im, x0, y0, x1, y1) > area / 2;
  };
  const auto before = screenshot_when(w.home.path(), "scrubber.png", [&](const gustline::RgbaImage& im) {
    for (const DrawnItem& item : drawn_items(w.drawn))
      if (item.window == "timeline scrubber" && item.label == item.window) {
        x0 = static_cast<int>(item.min_x), y0 = static_cast<int>(item.min_y);
        x1 = static_cast<int>(item.max_x), y1 = static_cast<int>(item.max_y);
        area = area_of(x0, y0, x1, y1);
      }
    return card_drawn(im);
  });
  ASSERT_TRUE(before);
  ASSERT_GT(area, 20000u) << "a scrubber of " << x1 - x0 << " x " << y1 - y0 << " points\n" << slurp(w.window.err);
  ASSERT_TRUE(card_drawn(*before)) << "the scrubber's card does not cover its box: "
                                   << off_the_tiles(*before, x0, y0, x1, y1) << " of " << area
                                   << " pixels off the tiles";
  // The card's fill: the colour most of its box wears.
  std::map<std::array<std::uint8_t, 3>, std::size_t> colours;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto* p = &before->pixels[(static_cast<std::size_t>(y) * before->width + static_cast<std::size_t>(x)) * 4];
      ++colours[{p[0], p[1], p[2]}];
    }
  const auto fill = std::ranges::max_element(colours, {}, [](const auto& c) { return c.second; })->first;
  const auto scrubber_pixels = [&](const gustline::RgbaImage& im) {
    return count_colour(im, fill[0], fill[1], fill[2], 4, x0, y0, x1, y1);
  };
  ASSERT_GT(scrubber_pixels(*before), area / 2);
  ASSERT_FALSE(on_the_tiles(fill.data())) << "the card's fill is the tiles' own colour";

  ASSERT_TRUE(press_key(w.home.path(), "F8")) << "xdotool is missing (scripts/setup installs it)";
  std::size_t left = area;
  const auto observing = screenshot_when(
      w.home.path(), "observing.png",
      [&](const gustline::RgbaImage& im) {
        left = scrubber_pixels(im);
        return hint_shown(im) && left == 0;
      },
      30s);
  ASSERT_TRUE(observing);
  EXPECT_TRUE(hint_shown(*observing)) << "F8 did not turn observation mode on";
  EXPECT_EQ(left, 0u) << "the scrubber's card stays in its box in observation mode";
  // What else is there is the map's (its radar sites, its status line): the tiles, mostly.
  EXPECT_LT(off_the_tiles(*observing, x0, y0, x1, y1), area / 10);
  for (const DrawnItem& item : drawn_items(w.drawn))
    EXPECT_NE(item.window, "timeline scrubber") << item.label << " drawn in observation mode";

  ASSERT_TRUE(press_key(w.home.path(), "F8"));
  const auto back = screenshot_when(w.home.path(), "scrubber-back.png", [&](const gustline::RgbaImage& im) {
    return pill_shown(im) && scrubber_pixels(im) > area / 2;
  });
  ASSERT_TRUE(back);
  EXPECT_GT(scrubber_pixels(*back), area / 2) << "the scrubber did not come back with the pill";
  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
}

// The drawn item of `window` labelled `label`, last of the frame; none when absent.
std::optional<DrawnItem> drawn_item(const std::filesystem::path& drawn, std::string_view window,
                                    std::string_view label) {
  std::optional<DrawnItem> found;
  for (DrawnItem& item : drawn_items(drawn))
    if (item.window == window && item.label == label) found = std::move(item);
  return found;
}

bool drawn_inside(const DrawnItem& item, const DrawnItem& box) {
  return item.min_x >= box.min_x - 0.5f && item.max_x <= box.max_x + 0.5f && item.min_y >= box.min_y - 0.5f &&
         item.max_y <= box.max_y + 0.5f;
}

// Near-white pixels (the card's title and body, and its buttons' labels)
// within the box: the spotlight's dim over them would darken them.
std::size_t light_text_in(const gustline::RgbaImage& im, const DrawnItem& box) {
  return chrome_pixels(im, static_cast<int>(box.min_x), static_cast<int>(box.min_y), static_cast<int>(box.max_x),
                       static_cast<int>(box.max_y),
                       [](const std::uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] >= 200; });
}

// "Take the tour…" at the foot of the side panel scrolled to its end: every
// card of the tour, the second too (whose rows the panel had scrolled away),
// stands inside the window with its title, its text and its buttons, drawn
// light and undimmed; each card's Next, clicked where it was drawn, walks to
// the next, and the last one's Done ends the tour.
TEST(ChromeOnDisplay, TheTourFromTheFootOfAScrolledPanelShowsEveryCard) {
  GUSTLINE_WINDOW_CASE();
  std::string why;
  ChromeWindow w(why, true);
  ASSERT_NE(w.window.pid, -1) << why;
  const Reaper reaper{w.window.pid};
  const auto& drawn = w.drawn;
  const auto& dir = w.home.path();
  ASSERT_TRUE(screenshot_when(dir, "start.png", pill_shown));
  ASSERT_TRUE(click_at(dir, kPanelToggleX, kPanelToggleY)) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(test_support::wait_until([&] { return drawn_item(drawn, "panel", "panel").has_value(); }, 60s))
      << "the pill did not open the panel";

  // Over its Map section the wheel scrolls the panel (not the catalogue's
  // list) until the button stands in it and the site's row has gone above.
  const auto tour_button = [&]() -> std::optional<DrawnItem> {
    const auto panel = drawn_item(drawn, "panel", "panel");
    const auto button = drawn_item(drawn, "panel", "Take the tour\u2026");
    const auto site = drawn_item(drawn, "panel", "Choose the radar site");
    if (!panel || !button || !drawn_inside(*button, *panel)) return std::nullopt;
    if (site && site->max_y > panel->min_y) return std::nullopt;
    return button;
  };
  std::optional<DrawnItem> button;
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        if ((button = tour_button())) return true;
        scroll_at(dir, 160, 645, 20);
        return false;
      },
      60s, 500ms))
      << "the panel never showed \"Take the tour…\" at its foot with its site row scrolled away";
  ASSERT_TRUE(click_at(dir, static_cast<int>((button->min_x + button->max_x) / 2),
                       static_cast<int>((button->min_y + button->max_y) / 2)));

  const DrawnItem screen{"", "", 0, 0, static_cast<float>(kScreenW), static_cast<float>(kScreenH)};
  for (std::size_t step = 0; step < gustline::kTourSteps; ++step) {
    const std::string title(gustline::tour_step_title(step));
    SCOPED_TRACE(title);
    // The card as the window drew it: its box, and in it the title, the
    // text (the long line after the title) and the buttons.
    std::optional<DrawnItem> card, heading, body, next, skip;
    const std::string next_label = step + 1 == gustline::kTourSteps ? "Done" : "Next";
    const auto read_card = [&] {
      card = heading = body = next = skip = std::nullopt;
      for (DrawnItem& item : drawn_items(drawn)) {
        if (item.window != "##tour_card") continue;
        if (item.label == "##tour_card") card = item;
        else if (item.label == title) heading = item;
        else if (item.label == next_label) next = item;
        else if (item.label == "Skip tour") skip = item;
        else if (heading && !body && item.label.size() > 40) body = item;
      }
      return card && heading && body && next && skip;
    };
    // The card settles over a few frames (its first is laid out unseen where
    // the toolkit puts a new window, and it fits its text a frame late): it
    // counts once it holds its parts inside the window and the screen shows
    // its light text where the window last drew it.
    const auto on_screen = [&](const DrawnItem& box) {
      return DrawnItem{"", "", std::max(box.min_x, 0.0f), std::max(box.min_y, 0.0f), std::min(box.max_x, screen.max_x),
                       std::min(box.max_y, screen.max_y)};
    };
    std::size_t light = 0;
    const bool shown = test_support::wait_until(
        [&] {
          light = 0;
          if (!read_card() || !drawn_inside(*card, screen)) return false;
          for (const DrawnItem* part : {&*heading, &*body, &*next, &*skip})
            if (!drawn_inside(*part, *card)) return false;
          const DrawnItem seen = on_screen(*card);
          const auto shot = screenshot(dir, "tour.png");
          if (shot && seen.max_x > seen.min_x && seen.max_y > seen.min_y) light = light_text_in(*shot, seen);
          return light >= 300;
        },
        60s);
    ASSERT_TRUE(card) << "no card titled \"" << title << "\" was drawn\n" << slurp(drawn);
    EXPECT_TRUE(shown) << "the card's text is not on the screen (" << light << " light pixels in its box)";
    EXPECT_TRUE(drawn_inside(*card, screen)) << "the card stands at " << card->min_x << "," << card->min_y << " to "
                                             << card->max_x << "," << card->max_y << ", off the window";
    ASSERT_TRUE(heading && body && next && skip) << slurp(drawn);
    for (const DrawnItem* part : {&*heading, &*body, &*next, &*skip}) {
      EXPECT_TRUE(drawn_inside(*part, *card)) << part->label << " outside its card";
      EXPECT_TRUE(drawn_inside(*part, screen)) << part->label << " off the window";
    }
    // The text's first words are this stop's.
    const std::string words = gustline::tour_body_text(step, dezova::Moment{}, true).substr(0, 12);
    EXPECT_TRUE(body->label.starts_with(words)) << body->label;
    ASSERT_TRUE(click_at(dir, static_cast<int>((next->min_x + next->max_x) / 2),
                         static_cast<int>((next->min_y + next->max_y) / 2)));
    // The click took: the card moved on (or went, after Done).
    ASSERT_TRUE(test_support::wait_until(
        [&] { return !drawn_item(drawn, "##tour_card", title).has_value(); }, 60s))
        << next_label << " did not move the tour on";
  }
  EXPECT_FALSE(drawn_item(drawn, "##tour_card", "##tour_card")) << "the tour stays after Done";
  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
}

TEST(ChromeOnDisplay, TheBackgroundMapButtonOpensThePickerAndACardSwitchesTheMap) {
  GUSTLINE_WINDOW_CASE();
  const std::string magenta_tile = striped_tile_png(kTileR, kTileG, kTileB);
  const std::string green_tile = striped_tile_png(40, 200, 60);
  test_support::FixtureServer magenta_host, green_host;
  magenta_host.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, magenta_tile};
  });
  green_host.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, green_tile};
  });
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env_without_basemap(home.path());
  // The previews of every other tile service fail on a closed loopback port.
  const std::string closed = "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port());
  add_rewrite(env, "https://tile.openstreetmap.org", magenta_host.base_url());
  add_rewrite(env, "https://a.tile.opentopomap.org", green_host.base_url());
  for (const std::string_view host : gustline::tile_service_hosts())
    if (host != "https://tile.openstreetmap.org" && host != "https://a.tile.opentopomap.org")
      add_rewrite(env, std::string(host), closed);
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:opentopo"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto green_map = [](const gustline::RgbaImage& im) {
    return count_colour(im, 40, 200, 60, 8, 300, 300, 700, 700) > area_of(300, 300, 700, 700) / 2;
  };
  ASSERT_TRUE(screenshot_when(home.path(), "topo.png", green_map)) << "the green tiles never showed";
  // "Background map", the column's second button (118 in from the right, 44 down, 44 square).
  ASSERT_TRUE(click_at(home.path(), 1280 - 118 + 22, 44 + 48 + 22));
  // The picker's cards over the map at the right: the Streets card shows the
  // magenta preview tile once its host has answered.
  int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  const auto preview = screenshot_when(home.path(), "picker.png", [&](const gustline::RgbaImage& im) {
    min_x = min_y = 1 << 20;
    max_x = max_y = -1;
    std::size_t n = 0;
    for (int y = 44; y < static_cast<int>(im.height); ++y)
      for (int x = 640; x < 1210 && x < static_cast<int>(im.width); ++x) {
        const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
        if (std::abs(p[0] - kTileR) <= 8 && std::abs(p[1] - kTileG) <= 8 && std::abs(p[2] - kTileB) <= 8) {
          ++n;
          min_x = std::min(min_x, x), max_x = std::max(max_x, x);
          min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
      }
    // One card's preview: about 104 x 72 points of it, and nothing wider.
    return n > 1500 && max_x - min_x < 120 && max_y - min_y < 90;
  });
  ASSERT_TRUE(preview) << "no card with the magenta preview in the picker";
  EXPECT_GT(magenta_host.request_count(), 0u);
  ASSERT_TRUE(click_at(home.path(), (min_x + max_x) / 2, (min_y + max_y) / 2));
  const auto magenta_map = [](const gustline::RgbaImage& im) {
    return count_colour(im, kTileR, kTileG, kTileB, 8, 300, 300, 700, 700) > area_of(300, 300, 700, 700) / 2;
  };
  const auto switched = screenshot_when(home.path(), "streets.png", magenta_map);
  ASSERT_TRUE(switched);
  EXPECT_TRUE(magenta_map(*switched)) << "the card did not switch the map";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  const std::string saved = slurp(config_dir(home.path()) / "settings.json");
  EXPECT_NE(saved.find("\"osm\""), std::string::npos) << saved;
}

}  // namespace
