#pragma once
// The one writer of the record for the notices: toasts and banners expired
// by the frame's clocks before they are drawn, a clicked toast dismissed,
// the error chip's text copied (and said so), the update chip's "Download".

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/actions/action_host.hpp"
#include "app/ui/notices/notices_body.hpp"

namespace gustline {

struct AppFeeds;
struct AppSettings;
struct AppUi;

// Removes the banners 45 s old or older, keeping the order of the rest.
void expire_banners(std::vector<RecentAlert>& banners, std::chrono::system_clock::time_point now);
// Removes the clicked toast (the later ones move up).
void dismiss_toast(std::vector<StatusToast>& toasts, std::optional<std::size_t> clicked);

// The banners by the frame's wall clock, the toasts by its steady one.
void expire_notices(AppUi& app, AppFeeds& feeds, Instant now);
void apply_notices_outcome(AppUi& app, const NoticesOutcome& outcome);
// The copied error goes to the clipboard with an "Error copied" toast at
// `now`; "Download" opens the release page.
void apply_chips_outcome(AppUi& app, AppSettings& settings, const ChipsOutcome& outcome, ActionHost& host,
                         Instant now);

}  // namespace gustline
