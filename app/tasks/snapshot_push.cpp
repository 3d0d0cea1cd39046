/*
 * Builds the address of a push topic and uploads an alert's image to it in one request, once the
 * title has passed a check.
 */
#include "app/tasks/snapshot_push.hpp"

#include "app/sync/sign_in.hpp"
#include "base/log.hpp"

namespace gustline {

std::string snapshot_push_url(std::string_view topic) {
  return std::string(kNtfyService) + "/" + percent_encode(topic);
}

void push_alert_snapshot(AlertSnapshotPush push) {
  constexpr std::string_view kFailed = "ntfy snapshot push failed: ";
  // The explicit length of 3 keeps the NUL in the set; built from the bare literal, the view would
  // end before it.
  if (push.title.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    base::log_warn("gustline::app", "{}{}", kFailed,
                   "the title holds a line break or NUL, not allowed in a header");
    return;
  }
  base::HttpRequest request;
  request.method = "PUT";
  request.url = snapshot_push_url(push.topic);
  // The title is moved away only here, after the check has read it.
  request.headers = {{"Title", std::move(push.title)}, {"Filename", "radar.png"}};
  request.body = std::move(push.image);
  if (auto r = push.client->send(request); !r) base::log_warn("gustline::app", "{}{}", kFailed, r.error());
}

}  // namespace gustline
