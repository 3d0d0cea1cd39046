#pragma once
// The alert mute switch, whatever turned it (the panel, the drawer strip's
// button, the alert rules window, the M key and its command): one writer, so
// what muting does is done in one place.

#include "app/settings/settings.hpp"

namespace gustline {

void set_alerts_muted(Settings& settings, bool muted);

}  // namespace gustline
