/*
 * Turns alerts into card entries, and entries into the texts the popover draws. The entries keep
 * the alert's own values, and the units and the time left are worked out anew for each model, so a
 * changed setting shows without a new pick. `active_warnings_view` takes the time and the unit
 * from the record and the settings, while `active_warnings_view_model` works from its arguments
 * alone.
 */
#include "app/ui/warning_cards/warning_cards_view.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/pane/overlays/display_units.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/expiry_text.hpp"

namespace gustline {
namespace {

constexpr const char* kWarningCardsActionsHeading = "\n\nPRECAUTIONARY/PREPAREDNESS ACTIONS...\n";

// The card's short form: the inch mark where the size is in inches.
std::string warning_cards_hail(float inches, VelocityUnit units) {
  // Metres per second goes to the shared text; any other unit gives inches with two decimals, so
  // 1.5 reads 1.50" hail.
  if (units == VelocityUnit::MetersPerSecond) return screen_hail_text(inches, units) + " hail";
  return fmt::format("{:.2f}\" hail", inches);
}

}  // namespace

std::string warning_expiry_text(const WarningCardEntry& entry, std::chrono::system_clock::time_point now) {
  return expiry_text(entry.expires, now);
}

WarningCardEntry warning_card_entry(const dezova::AlertInfo& alert, const dezova::Rgba& color) {
  WarningCardEntry e;
  e.event = alert.event;
  e.headline = alert.headline;
  e.area_desc = alert.area;
  e.description = alert.description;
  e.instruction = alert.instruction;
  e.max_wind_gust = alert.max_wind;
  e.tornado_detection = alert.tornado_detection;
  e.damage_threat = alert.damage_threat;
  e.source = alert.source;
  e.max_hail_in = alert.max_hail_in;
  // The cast brings the alert's time to the system clock's own duration; an alert without an
  // expiry leaves the entry's empty.
  if (alert.expires)
    e.expires = std::chrono::time_point_cast<std::chrono::system_clock::duration>(*alert.expires);
  e.color = {color[0], color[1], color[2]};
  return e;
}

ActiveWarningsViewModel active_warnings_view_model(const ActiveWarningsState& view,
                                                   std::chrono::system_clock::time_point now, VelocityUnit units) {
  ActiveWarningsViewModel vm;
  // With three entries, 2 opens the last one and 3 falls through to the list.
  if (view.selected && *view.selected < view.entries.size()) {
    const auto& e = view.entries[*view.selected];
    WarningDetailView d;
    d.expiry = warning_expiry_text(e, now);
    d.event = e.event;
    d.headline = e.headline;
    d.color = e.color;
    // The order of these lines is the order on the screen, and a value the alert lacks adds no
    // fact at all.
    if (e.max_wind_gust) d.facts.push_back({"Max Wind", screen_issued_speed_text(*e.max_wind_gust, units, true)});
    if (e.max_hail_in) d.facts.push_back({"Max Hail", screen_hail_text(*e.max_hail_in, units)});
    if (e.source) d.facts.push_back({"Source", *e.source});
    if (e.damage_threat) d.impacts.push_back("Damage threat: " + *e.damage_threat);
    if (e.tornado_detection) d.impacts.push_back("Tornado: " + *e.tornado_detection);
    d.text = e.description;
    // The heading brings its own blank line, and is left out with the instruction so that it never
    // stands over nothing.
    if (!e.instruction.empty()) d.text += kWarningCardsActionsHeading + e.instruction;
    vm.detail = std::move(d);
    return vm;
  }
  for (const auto& e : view.entries) {
    WarningCardView c;
    c.event = e.event;
    std::vector<std::string> facts;
    if (e.max_hail_in) facts.push_back(warning_cards_hail(*e.max_hail_in, units));
    if (e.max_wind_gust) facts.push_back(screen_issued_speed_text(*e.max_wind_gust, units, false));
    // Added for every card, so the joined line is never empty even without hail or wind.
    facts.push_back(warning_expiry_text(e, now));
    c.facts = fmt::format("{}", fmt::join(facts, "  \xC2\xB7  "));
    c.area = e.area_desc;
    c.color = e.color;
    vm.cards.push_back(std::move(c));
  }
  return vm;
}

std::optional<ActiveWarningsViewModel> active_warnings_view(const AppUi& ui, const AppSettings& settings) {
  const ActiveWarningsState& state = ui.ui->active_warnings;
  if (!state.open) return std::nullopt;
  // The frame's wall time instead of a fresh clock reading: all the cards of one frame count from
  // the same moment.
  return active_warnings_view_model(
      state, std::chrono::time_point_cast<std::chrono::system_clock::duration>(ui.frame_times.wall),
      settings.settings.velocity_unit);
}

}  // namespace gustline
