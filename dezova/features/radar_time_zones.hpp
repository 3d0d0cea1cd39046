#pragma once
// The IANA time zone of a radar site, for times shown in the site's local time.

#include <optional>
#include <string_view>

namespace dezova {

// WSR-88D and TDWR identifiers compared exactly (four bytes, case-sensitive),
// then the German weather-service codes with ASCII case ignored (Europe/Berlin).
std::optional<std::string_view> radar_site_code_lookup(std::string_view id);

}  // namespace dezova
