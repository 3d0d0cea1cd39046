/*
 * Writes the mute flag into the caller's settings and does nothing else.
 */
#include "app/settings/alert_mute.hpp"

namespace gustline {

void set_alerts_muted(Settings& settings, bool muted) {
  settings.mute_alerts = muted;
}

}  // namespace gustline
