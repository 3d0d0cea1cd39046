#pragma once
// What the "Active Warnings" popover shows: one card per warning in force
// under the clicked point, or the card opened into its detail view (what to
// expect, expected impacts, the full text).

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

struct AppUi;
struct AppSettings;

// The card's expiry in the one form of app/ui/widgets/expiry_text.
std::string warning_expiry_text(const WarningCardEntry& entry, std::chrono::system_clock::time_point now);

// A card of an alert, in the feature's stroke colour.
WarningCardEntry warning_card_entry(const dezova::AlertInfo& alert, const dezova::Rgba& color);

struct WarningFactCard {
  std::string title, value;
  bool operator==(const WarningFactCard&) const = default;
};

struct WarningCardView {
  std::string event;
  // Hail, gust and expiry joined by "  ·  ", in the Units setting's system.
  std::string facts;
  std::string area;
  std::array<std::uint8_t, 3> color{};
};

struct WarningDetailView {
  std::string expiry;
  std::string event;
  std::string headline;
  std::array<std::uint8_t, 3> color{};
  // "Max Wind" (the converted figure, the feed's own text beside it), "Max
  // Hail", "Source".
  std::vector<WarningFactCard> facts;
  std::vector<std::string> impacts;    // "Damage threat: …", "Tornado: …"
  std::string text;                    // the description, then the actions
};

struct ActiveWarningsViewModel {
  std::vector<WarningCardView> cards;
  std::optional<WarningDetailView> detail;  // a selected index inside the list
};
ActiveWarningsViewModel active_warnings_view_model(const ActiveWarningsState& view,
                                                   std::chrono::system_clock::time_point now,
                                                   VelocityUnit units = VelocityUnit::Knots);

// The popover's model at the frame's time; none while it is shut.
std::optional<ActiveWarningsViewModel> active_warnings_view(const AppUi& ui, const AppSettings& settings);

}  // namespace gustline
