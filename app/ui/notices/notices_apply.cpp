/*
 * Applies what the drawing pass reported: clicks become changes to the toast list and settings, or
 * requests to the host. Expiry belongs before drawing and the outcomes after it, so a clicked
 * index still refers to the list that was drawn.
 */
#include "app/ui/notices/notices_apply.hpp"

#include <string>
#include <utility>

#include "app/alerts/rules.hpp"
#include "app/platform/version.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"

namespace gustline {

void expire_banners(std::vector<RecentAlert>& banners, std::chrono::system_clock::time_point now) {
  std::erase_if(banners, [&](const RecentAlert& b) { return banner_age_seconds(b.at, now) >= kBannerLifeSeconds; });
}

void dismiss_toast(std::vector<StatusToast>& toasts, std::optional<std::size_t> clicked) {
  if (clicked && *clicked < toasts.size()) toasts.erase(toasts.begin() + static_cast<std::ptrdiff_t>(*clicked));
}

void expire_notices(AppUi& app, AppFeeds& feeds, Instant now) {
  // Alerts carry wall-clock times, toasts steady ones; mixing the two clocks would give
  // meaningless ages.
  expire_banners(feeds.feeds.rules.recent_alerts, app.frame_times.wall);
  expire_toasts(app.toasts, now);
}

void apply_notices_outcome(AppUi& app, const NoticesOutcome& outcome) {
  dismiss_toast(app.toasts, outcome.toast_clicked);
}

void apply_chips_outcome(AppUi& app, AppSettings& settings, const ChipsOutcome& outcome, ActionHost& host,
                         Instant now) {
  if (outcome.copy) {
    host.copy_text(*outcome.copy);
    push_toast(app.toasts, "Error copied", ToastKind::Success, now);
  }
  if (outcome.download) host.open_address(std::string(kLatestReleasePage));
  // Only the record's notice is cleared here, so it is not drawn again next frame.
  if (outcome.dismiss_settings_notice) settings.settings_read_notice.reset();
}

}  // namespace gustline
