#pragma once
// The alert rules whose trigger is a gridded lightning measure (flash-extent
// density, or its rise per minute), run over one grid: for every enabled rule
// of the trigger the strongest cell inside its place stands for the match.

#include "app/alerts/rules.hpp"

namespace gustline {

// Per rule: the cells that are finite and above 0, not below the threshold
// (equal counts) and inside the rule's place; the greatest value wins, a later
// cell in row order on a tie. The hit is recorded as a recent detection
// whether or not the rule's conditions then hold; a rule fires at most once.
// A grid of no cells, or one whose values do not cover it, does nothing.
void evaluate_alert_rules_frame(RuleContext& ctx, const RuleTrigger& trigger, const CellGrid& grid);

}  // namespace gustline
