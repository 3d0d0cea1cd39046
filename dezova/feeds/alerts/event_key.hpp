#pragma once
// The key under which an alert's event is remembered: every later message of
// one event (continued, extended, ended) shares the key of its first, while
// an upgrade is an event of its own.

#include <string>

#include "dezova/features/geo_feature.hpp"

namespace dezova {

// "KOUN.SV.W.0123.2025" from the alert's first usable VTEC line; an upgrade
// adds "#" and the alert's id; an alert without one is keyed by its id.
std::string alert_event_key(const AlertInfo& alert);

}  // namespace dezova
