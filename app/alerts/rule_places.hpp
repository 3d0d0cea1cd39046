#pragma once
// Whether a rule's place still names something of the settings: anywhere,
// a marker of that id, or a zone of that name.

#include "app/settings/settings.hpp"

namespace gustline {

bool rule_place_exists(const RulePlace& place, const Settings& settings);

}  // namespace gustline
