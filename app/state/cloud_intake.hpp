#pragma once
// The cloud session's part of every frame: the sign-in's completion, the
// tasks' messages and the periodic settings sync.

#include "app/settings/settings.hpp"

namespace gustline {

struct AppServices;

// Nothing without a runtime (the session's tasks run on it).
void cloud_intake_step(AppServices& services, Settings& settings);

}  // namespace gustline
