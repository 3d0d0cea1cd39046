#include "app/ui/tour/tour_view.hpp"

#include <algorithm>

namespace gustline {
namespace {

constexpr std::array<TourMoment, 7> kTourMoments = {{
    {"Rain intensity (reflectivity)", "How heavy the precipitation is \u2014 the classic green-to-red radar picture"},
    {"Wind toward/away (velocity)", "Wind blowing toward or away from the radar \u2014 how you spot rotation"},
    {"Turbulence (spectrum width)", "How turbulent the wind is inside the storm"},
    {"Drop shape (ZDR)", "Whether the drops are flat or round \u2014 big rain drops vs hail"},
    {"Phase shift (PhiDP)", "Total phase shift the beam has picked up on its way out and back"},
    {"Rain rate in cores (KDP)", "Rainfall rate in the heaviest cores, unaffected by hail"},
    {"Debris and mixtures (CC)", "How uniform the targets are \u2014 tells rain from hail, debris and birds"},
}};

constexpr std::array<std::string_view, kTourSteps> kTourTitles = {"Time travel", "The products", "Everything else",
                                                                  "What's out there"};

}  // namespace

TourMoment tour_moment(std::uint8_t moment) {
  return kTourMoments[std::min<std::size_t>(moment, 6)];
}

std::string_view tour_step_title(std::size_t index) {
  return kTourTitles[std::min<std::size_t>(index, 3)];
}

std::string tour_body_text(std::size_t index, std::uint8_t moment) {
  switch (std::min<std::size_t>(index, 3)) {
    case 0:
      return "Drag the scrubber along the bottom to walk back through the storm, or click LIVE to snap to the "
             "newest scan. Every overlay \u2014 warnings, reports, lightning \u2014 follows you back in time.";
    case 1: {
      const auto m = tour_moment(moment);
      return "You're looking at " + std::string(m.name) + ": " + std::string(m.description) +
             ".\n\nPick another product, or press its number key \u2014 the tilt row beside them is how high "
             "above the ground the beam is aimed.";
    }
    case 2:
      return "This pill opens the panel, and the panel holds everything else: products, overlays, tools, settings. "
             "Ctrl+K jumps straight to its search \u2014 type what you want in plain English (\"hail\", "
             "\"sounding\", a town name) and Enter runs the top match. Tools you read rather than watch open as "
             "pages in a drawer down the left edge; the buttons down the right edge are the layers, the background "
             "map and the alert bell.";
    default:
      return "Click a storm on the map to interrogate it \u2014 what the beam sees there, which warnings cover it, "
             "how far away it is.\n\nThe bell counts warnings in view; open it for the list, worst first. Alerts "
             "on your saved places work with the app closed.\n\nPress ? any time for the keyboard map.";
  }
}

std::size_t tour_advance(TourState& tour, const TourBaseline& now) {
  if (!tour.baseline) tour.baseline = now;
  const TourBaseline& b = *tour.baseline;
  if (tour.step == 0 && (now.live != b.live || now.time_position != b.time_position)) {
    tour.step = 1;
    tour.baseline = now;
  } else if (tour.step == 1 &&
             (now.moment != b.moment || now.storm_relative != b.storm_relative || now.tilt != b.tilt)) {
    tour.step = 2;
    tour.baseline = now;
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(tour.step, 3));
}

TourLayout tour_layout(const UiRect& s, const std::optional<TourAnchor>& anchor) {
  TourLayout l;
  l.card_width = std::min(s.width() - 32, 320.0f);
  if (!anchor) {
    l.bands[0] = s;
    l.band_count = 1;
    l.card_pos = ImVec2((s.min_x + s.max_x) / 2, (s.min_y + s.max_y) / 2);
    l.card_pivot = ImVec2(0.5f, 0.5f);
    return l;
  }
  UiRect t{std::max(anchor->min_x - 6, s.min_x), std::max(anchor->min_y - 6, s.min_y),
           std::min(anchor->max_x + 6, s.max_x), std::min(anchor->max_y + 6, s.max_y)};
  l.target = t;
  l.bands[0] = {s.min_x, s.min_y, s.max_x, t.min_y};  // above
  l.bands[1] = {s.min_x, t.max_y, s.max_x, s.max_y};  // below
  l.bands[2] = {s.min_x, t.min_y, t.min_x, t.max_y};  // left
  l.bands[3] = {t.max_x, t.min_y, s.max_x, t.max_y};  // right
  l.band_count = 4;
  // Under the target's middle, but held 16 points inside the screen: a target
  // at an edge (the drawer's strip) would push half the card off it.
  const float half = l.card_width / 2;
  const float low = s.min_x + 16 + half, high = std::max(low, s.max_x - 16 - half);
  const float cx = std::clamp((t.min_x + t.max_x) / 2, low, high);
  if (s.max_y - t.max_y > 220) {
    l.card_pos = ImVec2(cx, t.max_y + 12);
    l.card_pivot = ImVec2(0.5f, 0);
  } else {
    l.card_pos = ImVec2(cx, t.min_y - 12);
    l.card_pivot = ImVec2(0.5f, 1);
  }
  return l;
}

void apply_tour_action(TourState& tour, TourAction action) {
  if (action == TourAction::Skip) {
    tour.open = false;
  } else if (action == TourAction::Next) {
    const auto before = tour.step;
    ++tour.step;
    tour.baseline.reset();
    if (before >= 3) tour.open = false;
  }
}

}  // namespace gustline
