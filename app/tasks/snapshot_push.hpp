#pragma once
// The radar picture that goes with an alert pushed to the user's phone: one
// upload of the PNG to the user's push topic, as an attachment. It reports
// nothing back; a failure is one warning in the log.

#include <memory>
#include <string>
#include <string_view>

#include "base/http.hpp"

namespace gustline {

// The push service's base address.
inline constexpr std::string_view kNtfyService = "https://ntfy.sh";

struct AlertSnapshotPush {
  std::string topic;
  std::string title;
  std::string image;  // PNG bytes
  std::shared_ptr<const base::HttpClient> client;
};

// The topic's address: the topic percent-encoded as one path segment, so a
// topic can never reach another path of the service.
std::string snapshot_push_url(std::string_view topic);

// PUT of the image with the headers Title and Filename ("radar.png"). A title
// with CR, LF or NUL is refused before anything is sent (it could add headers
// of its own). Any response status is ignored; a failure is logged under
// gustline::app as "ntfy snapshot push failed: " and the error. Blocks: run it
// on the runtime.
void push_alert_snapshot(AlertSnapshotPush push);

}  // namespace gustline
