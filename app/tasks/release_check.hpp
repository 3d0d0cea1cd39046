#pragma once
// Whether a release newer than this build has been published: one GET of the
// project's release listing, the newest published release picked and
// compared with our own version. The About page and the update chip show the
// outcome.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "base/http.hpp"

namespace gustline {

namespace release_status {
struct NotStarted {
  bool operator==(const NotStarted&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
struct UpToDate {
  bool operator==(const UpToDate&) const = default;
};
struct Newer {
  std::string tag;  // exactly as published
  bool operator==(const Newer&) const = default;
};
struct NoRelease {
  bool operator==(const NoRelease&) const = default;
};
struct Failed {
  bool operator==(const Failed&) const = default;
};
}  // namespace release_status

using ReleaseStatus =
    std::variant<release_status::NotStarted, release_status::Checking, release_status::UpToDate,
                 release_status::Newer, release_status::NoRelease, release_status::Failed>;

// The project's release listing (its 30 newest releases are asked for).
inline constexpr std::string_view kReleaseListUrl = "https://api.github.com/repos/gustline/gustline/releases";

using ReleaseVersion = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

// "v1.4.0" -> 1.4.0, "1.2.3-rc.1" -> 1.2.3; none for "1.2", "V1.0.0",
// "release-5". Leading lower-case v's and surrounding white space go; pieces
// after the third are ignored.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

// The status a listing body gives against `own_version`: the newest
// published release (no draft, no prerelease, a tag that reads), or
// NoRelease when there is none or the body is not a JSON array.
ReleaseStatus release_status_of_listing(std::string_view body, std::string_view own_version);

// The whole check: the GET (User-Agent "gustline"), a transport failure or
// a status of 400 to 599 is Failed. Blocks; run it on the runtime.
ReleaseStatus run_release_check(const base::HttpClient& client, std::string_view own_version,
                                std::string_view list_url = kReleaseListUrl);

}  // namespace gustline
