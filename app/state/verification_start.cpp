/*
 * Checks the typed form, starts the fetch on the runtime and later moves its reply into the app
 * record. A reply channel held in the record links the two halves: starting installs it, and the
 * frame's intake polls it until one reply has come.
 */
#include "app/state/verification_start.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "app/tasks/point_tasks.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/calendar_day.hpp"
#include "base/clock.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

void start_verification_fetch(App& app) {
  auto& form = app.verification;
  const std::string office = verification_office(form.office);
  const auto day = base::parse_calendar_day(dezova::trim_whitespace(form.day));
  if (!day) {
    form.status = "Day must look like 2013-05-20";
    return;
  }
  if (office.empty()) {
    form.status = "Enter a WFO, e.g. OUN";
    return;
  }
  const auto span = verification_day_span(*day);
  if (!span) {
    form.status = span.error();
    return;
  }
  form.loading = true;
  form.status.reset();
  auto channel = base::make_channel<VerificationReply>();
  // The older task keeps its own channel, so a late reply to the previous request never reaches
  // the form.
  app.verification_rx = channel;
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Warning verification",
             [channel, office, client = SharedClient(app.http_client), span = *span] {
               run_verification_task(channel, office, client, span.first, span.second);
             });
}

bool take_verification_reply(App& app) {
  if (!app.verification_rx) return false;
  auto reply = app.verification_rx->try_recv();
  // Nothing has arrived yet: the channel stays, and a later call polls it again.
  if (!reply) return false;
  app.verification.loading = false;
  // One reply ends the wait; further calls return false until another fetch installs a channel.
  app.verification_rx.reset();
  if (*reply) {
    app.verification_report = std::move(**reply);
  } else {
    app.verification.status = "verification unavailable: " + reply->error();
  }
  return true;
}

void fill_verification_form(App& app) {
  if (!app.verification.day.empty() || app.panes.empty()) return;
  // The subtraction cannot wrap, since an empty pane list returned above. With 2 panes, an active
  // index of 5 is clamped to 1.
  const auto& pane = app.panes.at(std::min(app.active_pane, app.panes.size() - 1));
  const auto when = pane.selected_time.value_or(base::clock().now());
  app.verification.day = fmt::format("{:%Y-%m-%d}", std::chrono::floor<std::chrono::seconds>(when));
}

}  // namespace gustline
