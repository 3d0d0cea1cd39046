#pragma once
// The panel's Alerts tab: the alerts in view (in the one order of
// app/pane/alerts_in_view, worst first) drawn as cards with their impact tag
// and expiry text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/pane/alerts_in_view.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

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
