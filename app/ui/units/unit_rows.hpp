#pragma once
// The unit header (`<unit>_unit.hpp`: its parts and rows) of every unit of
// the list (window_units.hpp) whose rows the frame runs from the list.

#include "app/ui/alert_rules/alert_rules_unit.hpp"
#include "app/ui/placefile_manager/placefile_manager_unit.hpp"
#include "app/ui/site_dialog/site_dialog_unit.hpp"
#include "app/ui/verification/verification_unit.hpp"
#include "app/ui/warning_cards/warning_cards_unit.hpp"
