/*
 * Turns the warnings of a click into the popover's cards and applies the popover's own clicks to
 * the selected index.
 */
#include "app/ui/warning_cards/warning_cards_apply.hpp"

#include <utility>

#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

void take_warnings_at_point(AppUi& app) {
  // Reading at_point also empties it, so each pick is taken once.
  auto alerts = std::exchange(app.ui->active_warnings->at_point, std::nullopt);
  if (!alerts) return;
  auto& view = app.ui->active_warnings;
  view->entries.clear();
  for (const AlertAtPoint& a : *alerts) view->entries.push_back(warning_card_entry(a.alert, a.colour));
  // The old index belongs to the list just replaced.
  view->selected.reset();
  app.ui->active_warnings->open = !view->entries.empty();
}

void apply_active_warnings_outcome(AppUi& app, const ActiveWarningsOutcome& outcome) {
  auto& view = app.ui->active_warnings;
  if (outcome.back) view->selected.reset();
  if (outcome.open_card) view->selected = *outcome.open_card;
}

}  // namespace gustline
