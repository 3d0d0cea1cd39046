/*
 * Writes the digest from the app's record at once, then hands a copy of it to a background task
 * whose answer comes back over a channel. take_storm_digest_reply polls that channel without
 * waiting, and only there does the answer reach the digest state. The busy flag spans the time
 * between the two.
 */
#include "app/ui/storm_digest/storm_digest_apply.hpp"

#include <utility>

#include "app/state/app.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/tasks/digest_task.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/ui_state.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

std::string storm_digest_trim(std::string_view s) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // Both positions are inclusive, hence the + 1: " ab " has first 1 and last 2, a length of 2.
  return std::string(s.substr(first, s.find_last_not_of(blanks) - first + 1));
}

}  // namespace

void start_storm_digest(App& app) {
  const FeedStores& f = app.feeds;
  // Null when no archived reports are pending or the peek finds none; the current reports are used
  // then.
  const std::vector<dezova::StormReport>* archived =
      f.storm_reports_pending ? f.archived_storm_reports.peek(*f.storm_reports_pending) : nullptr;
  const ViewBounds view = app.panes.empty() ? ViewBounds{} : active_pane_view_bounds(app);
  StormDigestState& digest = app.ui->digest;
  const std::optional<std::string>& site = app.panes.empty() ? std::nullopt : app.panes[app.active_pane].site;
  digest.text = storm_digest_text(app.alert_features, view, archived ? *archived : f.storm_reports.current(),
                                  feed_list_note(app.freshness, layer_slot_of(layer_request::ActiveAlerts{}),
                                                 "Warnings", app.clock->now(),
                                                 site_time_zone(site, app.settings.time_display)));
  digest.enhanced = false;
  std::string key = storm_digest_trim(app.settings.anthropic_key);
  // Without a key, runtime or client the built-in text stands as the final digest.
  if (key.empty() || !app.runtime || !app.http_client) return;
  digest.reply = base::make_channel<DigestReply>();
  digest.busy = true;
  spawn_task(*app.runtime, "Storm digest",
             [facts = digest.text, key = std::move(key), client = app.http_client, reply = digest.reply,
              repaint = app.repaint]() mutable {
               enhance_storm_digest_task(std::move(facts), std::move(key), *client, reply);
               if (repaint) repaint();
             });
}

bool take_storm_digest_reply(StormDigestState& digest) {
  if (!digest.reply) return false;
  auto answer = digest.reply->try_recv();
  if (!answer) return false;
  digest.busy = false;
  digest.reply.reset();
  // Two layers: the outer one said whether an answer has arrived, this one whether it holds text
  // or an error.
  if (*answer) {
    digest.text = std::move(**answer);
    digest.enhanced = true;
  } else {
    base::log_warn("gustline::app", "digest enhancement failed: {}", answer->error());
  }
  return true;
}

void apply_storm_digest_outcome(App& app, const StormDigestOutcome& outcome) {
  if (outcome.generate) start_storm_digest(app);
}

}  // namespace gustline
