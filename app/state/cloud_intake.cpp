/*
 * Lends the record's runtime and clock to one cloud session step per call, ignoring the step's
 * result.
 */
#include "app/state/cloud_intake.hpp"

#include "app/state/app_services.hpp"
#include "app/sync/session.hpp"

namespace gustline {

void cloud_intake_step(AppServices& app, Settings& settings) {
  if (!app.runtime) return;
  const CloudTasks tasks{*app.runtime, *app.clock, {}};
  (void)cloud_frame_step(app.cloud, settings, tasks);
}

}  // namespace gustline
