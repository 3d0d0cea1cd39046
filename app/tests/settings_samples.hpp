#pragma once
// Sample settings records shared by the settings tests.

#include "app/settings/settings.hpp"

namespace gustline {

// Every key away from its default, every record and variant form used.
// Floats are chosen exactly representable at 32 bits, so the file and the
// value forms hold the same numbers.
Settings populated_settings();

}  // namespace gustline
