/*
 * Decides what the tour shows in a frame and applies what the user did to it. tour_advance settles
 * the stop, tour_layout places the spotlight and card from that stop's anchor, and tour_dim_rects
 * cuts the drawn card out of the shade; apply_tour_action takes the button afterwards. Only
 * tour_advance and apply_tour_action change the TourState, and both work on its step and baseline.
 * The stored step can pass the last index, so it is held to 3 wherever it picks a title, text or
 * anchor.
 */
#include "app/ui/tour/tour_view.hpp"

#include <algorithm>

#include "app/pane/pane.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {
namespace {

constexpr std::array<std::string_view, kTourSteps> kTourTitles = {"Time travel", "The products", "Everything else",
                                                                  "What's out there"};

// Room for the card, 12 points off the target and 16 inside the screen, on
// its right or its left.
bool beside_fits(const UiRect& s, const UiRect& t, float card_width) {
  // 12 points of gap plus 16 of margin: a 320-point card needs 348 free on one side.
  const float need = card_width + 28;
  return s.max_x - t.max_x >= need || t.min_x - s.min_x >= need;
}

}  // namespace

TourMoment tour_moment(dezova::Moment moment) {
  const dezova::MomentInfo& info = dezova::moment_info(moment);
  return {info.title, info.description};
}

std::string_view tour_step_title(std::size_t index) {
  return kTourTitles[std::min<std::size_t>(index, 3)];
}

std::string tour_body_text(std::size_t index, dezova::Moment moment, bool panel_shown) {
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
      // While the panel shows it is what the user sees under the pill's one
      // row: the card points at both instead of at a pill it reads as hidden.
      return std::string(panel_shown ? "The panel on the left holds everything else: products, overlays, tools, "
                                       "settings, and the pill above it shows and hides it."
                                     : "This pill opens the panel, and the panel holds everything else: products, "
                                       "overlays, tools, settings.") +
             " Ctrl+K jumps straight to its search \u2014 type what you want in plain English (\"hail\", "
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
  // With no baseline the pane is compared with itself, so the first call after a start or a button
  // never moves the step.
  if (!tour.baseline) tour.baseline = now;
  const TourBaseline& b = *tour.baseline;
  if (tour.step == 0 && (now.live != b.live || now.time_position != b.time_position)) {
    tour.step = 1;
    // The new baseline makes the next stop wait for a change of its own. With the else below, one
    // call moves at most one step.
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
  // 320 points from a 352-point screen upwards; a 300-point screen gives 268, which leaves 16 on
  // either side.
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
  // An anchor off the screen (a control scrolled away) is no target: the
  // card stands alone in the middle, readable, rather than beside nothing.
  if (!(t.min_x < t.max_x && t.min_y < t.max_y)) return tour_layout(s, std::nullopt);
  l.target = t;
  // The bands above and below take the full width, those at the sides only the target's height.
  // They never overlap, which matters because the shade is translucent and would show darker where
  // two met.
  l.bands[0] = {s.min_x, s.min_y, s.max_x, t.min_y};  // above
  l.bands[1] = {s.min_x, t.max_y, s.max_x, s.max_y};  // below
  l.bands[2] = {s.min_x, t.min_y, t.min_x, t.max_y};  // left
  l.bands[3] = {t.max_x, t.min_y, s.max_x, t.max_y};  // right
  l.band_count = 4;
  // Under the target's middle, but held 16 points inside the screen: a target
  // at an edge (the drawer's strip) would push half the card off it.
  const float half = l.card_width / 2;
  // On a screen from 0 to 800 with a 320-point card, the middle is held between 176 and 624, so a
  // target centred at 20 gets a card from 16 to 336. On a narrow screen both limits fall at the
  // centre, and the max keeps rounding from putting high below low, which std::clamp does not
  // allow.
  const float low = s.min_x + 16 + half, high = std::max(low, s.max_x - 16 - half);
  const float cx = std::clamp((t.min_x + t.max_x) / 2, low, high);
  // The card's height is not known here, since it follows the text, so 220 points stands for the
  // room it needs below or above.
  if (s.max_y - t.max_y > 220) {
    l.card_pos = ImVec2(cx, t.max_y + 12);
    l.card_pivot = ImVec2(0.5f, 0);
  } else if (t.min_y - s.min_y > 220) {
    l.card_pos = ImVec2(cx, t.min_y - 12);
    l.card_pivot = ImVec2(0.5f, 1);
  } else if (!beside_fits(s, t, l.card_width)) {
    // No room around the target: over its top, 16 points inside the screen,
    // rather than above it and cut at the screen's edge.
    l.card_pos = ImVec2(cx, s.min_y + 16);
    l.card_pivot = ImVec2(0.5f, 0);
  } else if (s.max_x - t.max_x >= t.min_x - s.min_x) {
    // The wider side is taken, so when beside_fits found room on either side, this one has it. The
    // pivot puts the card's near edge 12 points from the target.
    l.card_pos = ImVec2(t.max_x + 12, t.min_y);
    l.card_pivot = ImVec2(0, 0);
  } else {
    l.card_pos = ImVec2(t.min_x - 12, t.min_y);
    l.card_pivot = ImVec2(1, 0);
  }
  return l;
}

std::vector<UiRect> rect_minus(const UiRect& a, const UiRect& hole) {
  // The hole is cut to `a` first, so no piece can reach outside `a`.
  const UiRect h{std::max(hole.min_x, a.min_x), std::max(hole.min_y, a.min_y), std::min(hole.max_x, a.max_x),
                 std::min(hole.max_y, a.max_y)};
  if (!(h.min_x < h.max_x && h.min_y < h.max_y)) return {a};
  std::vector<UiRect> out;
  const auto keep = [&out](const UiRect& r) {
    if (r.min_x < r.max_x && r.min_y < r.max_y) out.push_back(r);
  };
  // For `a` from 0,0 to 100,100 and a hole from 40,20 to 60,50: above ends at y 20, below starts
  // at y 50, left is x 0 to 40 and right x 60 to 100, both between y 20 and 50.
  keep({a.min_x, a.min_y, a.max_x, h.min_y});  // above
  keep({a.min_x, h.max_y, a.max_x, a.max_y});  // below
  keep({a.min_x, h.min_y, h.min_x, h.max_y});  // left
  keep({h.max_x, h.min_y, a.max_x, h.max_y});  // right
  return out;
}

std::vector<UiRect> tour_dim_rects(const TourLayout& l, const std::optional<UiRect>& card) {
  std::vector<UiRect> out;
  for (std::size_t i = 0; i < l.band_count; ++i) {
    const UiRect& b = l.bands[i];
    // A target touching the screen's edge leaves an empty band there. It is dropped here because
    // rect_minus hands back a rectangle that misses the hole unchanged, even an empty one.
    if (!(b.min_x < b.max_x && b.min_y < b.max_y)) continue;
    if (!card) {
      out.push_back(b);
      continue;
    }
    for (const UiRect& piece : rect_minus(b, *card)) out.push_back(piece);
  }
  return out;
}

void apply_tour_action(TourState& tour, TourAction action) {
  if (action == TourAction::Skip) {
    tour.open = false;
  } else if (action == TourAction::Next) {
    const auto before = tour.step;
    ++tour.step;
    // The stop reached takes its baseline from the pane as it stands then, so changes made earlier
    // do not count towards it.
    tour.baseline.reset();
    if (before >= 3) tour.open = false;
  } else if (action == TourAction::Back) {
    // Going back starts from the stop on screen: a stored step of 5 shows as 3 and returns to 2.
    const auto shown = std::min<std::uint64_t>(tour.step, kTourSteps - 1);
    if (shown == 0) return;
    tour.step = shown - 1;
    tour.baseline.reset();
  }
}

bool tour_card_covered(const UiState& ui) { return first_run_open(ui) || cheat_sheet_open(ui); }

bool tour_card_shows(const UiState& ui) { return ui.tour->open && !tour_card_covered(ui); }

TourAction tour_key_action(LogicalKey key, const Modifiers& m) {
  if (m.ctrl || m.alt || m.shift || m.command || m.mac_cmd) return TourAction::None;
  if (key == LogicalKey::ArrowRight) return TourAction::Next;
  if (key == LogicalKey::ArrowLeft) return TourAction::Back;
  return TourAction::None;
}

TourBaseline tour_baseline_of(const Pane& pane) {
  // The tilt is capped before it is narrowed, as 300 would otherwise wrap to 44. Tilts from 255 up
  // therefore compare as equal.
  return {static_cast<std::int64_t>(pane.frame_cursor), pane.product, pane.srv,
          static_cast<std::uint8_t>(std::min<std::uint64_t>(pane.tilt, 255)), pane.live};
}

}  // namespace gustline
