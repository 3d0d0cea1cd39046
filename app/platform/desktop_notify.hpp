#pragma once
// Desktop notifications through the session bus's notification service.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace gustline {

// The service may read the body as markup: &, < and > are written as entities
// so alert texts from the feeds are shown as they stand.
std::string escape_notification_markup(std::string_view text);

// Shows one notification (application name, summary, body); the error names
// what failed (no session bus, no service, the service's own error).
base::Status show_desktop_notification(const std::string& app_name, const std::string& summary,
                                       const std::string& body);

// The dispatcher's desktop channel: the application name "Gustline".
base::Status show_gustline_notification(const std::string& summary, const std::string& body);

}  // namespace gustline
