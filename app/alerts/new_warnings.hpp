#pragma once
// New warnings of a fresh alerts list: each warning not seen before is matched
// against the saved places, the alert zones and the active radar's area; one
// that concerns the user and is serious enough is announced (notification,
// recent-alerts entry, spoken sentence, terminal bell, sound, snapshot
// caption), and every new warning is handed to the warning rules.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/rules.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

// The identity of an alert across fetches: its VTEC event when the code
// reads, else its identifier.
std::string format_text_record_label(const dezova::AlertInfo& alert);

// The compass word of the direction a storm moving from `deg` travels toward.
std::string_view compass_toward(float deg);

// The spoken sentence of a warning; `entry_text` is its recent-alerts text and
// `zone_name` the IANA zone the expiry is told in (none: UTC).
std::string warning_sentence(const dezova::AlertInfo& alert, const std::string& entry_text,
                             const std::optional<std::string>& zone_name);

struct WarningContext {
  RuleContext& rules;  // settings, clock, notifications, sounds, the recent alerts
  SeenSet& seen;
  bool& primed;
  std::optional<std::string> active_site;  // the active pane's radar
  std::function<void(const std::string&)> speak;
  std::function<void()> bell;  // the terminal bell
};

void handle_new_warnings(WarningContext& ctx, const std::vector<dezova::GeoFeature>& alerts);

}  // namespace gustline
