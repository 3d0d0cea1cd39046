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
#include "app/tasks/feed_freshness.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

// "TOR EMERGENCY", "CATASTROPHIC" or "DESTRUCTIVE" (shown from level 2).
std::string alert_impact_tag(const dezova::AlertInfo& alert);
// The card's expiry in the one form of app/ui/widgets/expiry_text.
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
// The tab's label: "Alerts", "Alerts (3)"; "Alerts ⚠" / "Alerts (3) ⚠" while
// the feed fails, "Alerts …" before its first answer.
std::string alerts_tab_text(std::size_t cards, const std::optional<FeedListNote>& feed);
// The count line: "3 in view", "3 in view · feed failing", "waiting for
// the feed"; and what stands where the cards would: "No alerts in view."
// only after a good answer of a current feed, else the feed's note.
std::string alerts_count_text(std::size_t cards, const std::optional<FeedListNote>& feed);
std::optional<AlertChoice> draw_alerts_view(std::span<const AlertCardView> cards,
                                            const std::optional<FeedListNote>& feed, bool& mute);

}  // namespace gustline
