#pragma once
// The alerts whose polygons reach into the view, worst first: one entry per
// alert identifier (its first polygon), ordered by impact level, the event's
// rank and the expiry time. The panel's Alerts tab lists them as cards; the
// same order counts them for the tab.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dezova/features/geo_feature.hpp"

namespace gustline {

struct AlertViewBounds {
  double west = 0, south = 0, east = 0, north = 0;
};

struct AlertInViewEntry {
  const dezova::AlertInfo* alert = nullptr;  // valid while the features are
  double lon = 0, lat = 0;                   // the middle of the feature's box
  dezova::Rgba colour{};
  std::uint8_t level = 0;  // 0..3
};

std::vector<AlertInViewEntry> alerts_in_view(std::span<const dezova::GeoFeature> features,
                                             const AlertViewBounds& bounds);

// 6 tornado warning, 5 flash flood warning, 4 severe thunderstorm warning, 3
// other warnings, 2 watches, 1 the rest.
int alert_event_rank(std::string_view event);
// "TOR EMERGENCY", "CATASTROPHIC" or "DESTRUCTIVE" (shown from level 2).
std::string alert_impact_tag(const dezova::AlertInfo& alert);
// "No expiry", "EXPIRED", "Expires in 59 min", "Expires in 1h 1m".
std::string alert_expiry_text(const std::optional<base::UtcTime>& expires, base::UtcTime now);

struct AlertChoice {
  std::string id;
  double lon = 0, lat = 0;
  friend bool operator==(const AlertChoice&, const AlertChoice&) = default;
};

struct AlertCardView {
  std::string event, area, expiry;
  std::optional<std::string> tag;  // level 2 and up
  dezova::Rgba colour{};
  AlertChoice choice;
};
std::vector<AlertCardView> alert_cards_view(std::span<const AlertInViewEntry> entries, base::UtcTime now);

// The heading ("3 in view") with the mute toggle, then the cards; the card
// clicked, if any. `mute` is inverted by its toggle.
std::optional<AlertChoice> draw_alerts_view(std::span<const AlertCardView> cards, bool& mute);

}  // namespace gustline
