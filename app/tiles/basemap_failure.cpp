/*
 * Turns the raw error text of a failed fetch into a phrase a user can read. basemap_failure takes
 * the host from the URL, then tries its tests in a fixed order, from a stated HTTP status down to
 * a catch-all, and the first match settles the reason. basemap_failure_line joins host and reason
 * into the sentence shown.
 */
#include "app/tiles/basemap_failure.hpp"

#include <array>
#include <cctype>

#include <fmt/core.h>

#include "base/http.hpp"

namespace gustline {
namespace {

// The status number after `marker` in `error`, when there is one.
std::optional<std::string_view> status_after(std::string_view error, std::string_view marker) {
  const auto at = error.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  // With the marker "HTTP status ", the text "HTTP status 503 for ..." leaves "503 for ..." here,
  // and the digit loop stops at the space, giving "503".
  std::string_view rest = error.substr(at + marker.size());
  std::size_t n = 0;
  while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) ++n;
  // A marker without a digit after it counts as no match, so the caller goes on to its next test.
  if (n == 0) return std::nullopt;
  return rest.substr(0, n);
}

}  // namespace

std::string_view url_host(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return url;
  std::string_view rest = url.substr(scheme + 3);
  // With no path, query or fragment the search gives npos, and substr then keeps the whole rest.
  return rest.substr(0, rest.find_first_of("/?#"));
}

BasemapFailure basemap_failure(std::string_view url, std::string_view error) {
  BasemapFailure f{std::string(url_host(url)), {}};
  for (std::string_view marker : {"HTTP status ", "answered HTTP "}) {
    if (const auto status = status_after(error, marker)) {
      f.reason = fmt::format("answered HTTP {}", *status);
      return f;
    }
  }
  // What the body checks say of an answer that came but held no tile.
  constexpr std::array<std::string_view, 3> kNoData = {"not a vector tile", "not an image", "is no tile index"};
  for (std::string_view said : kNoData) {
    if (error.find(said) != std::string_view::npos) {
      f.reason = "sent no map data";
      return f;
    }
  }
  if (error.find(" timed out") != std::string_view::npos || error.find(" stalled") != std::string_view::npos) {
    f.reason = "did not answer in time";
    return f;
  }
  // The transfer's words for what users see as a host's doing.
  struct Said {
    std::string_view words;
    std::string_view reason;
  };
  constexpr std::array<Said, 6> kSaid = {{
      {base::kBodyReadPrefix, "cut a tile short"},
      {"transfer closed with", "cut a tile short"},
      {"Couldn't connect", "refused the connection"},
      {"Connection refused", "refused the connection"},
      {"Could not resolve host", "could not be found"},
      {"Couldn't resolve host", "could not be found"},
  }};
  for (const Said& said : kSaid) {
    if (error.find(said.words) != std::string_view::npos) {
      f.reason = said.reason;
      return f;
    }
  }
  // The transfer's own words, without the address the line names already.
  constexpr std::string_view kFailed = "failed: ";
  // The phrase only trims the view: whatever stands before the first "failed: " is dropped, and an
  // error without it is quoted whole.
  if (const auto at = error.find(kFailed); at != std::string_view::npos) error = error.substr(at + kFailed.size());
  f.reason = fmt::format("could not be reached ({})", error);
  return f;
}

std::string basemap_failure_line(const BasemapFailure& failure) {
  return fmt::format("Basemap unavailable \u2014 {} {}; {}", failure.host, failure.reason,
                     failure.waiting ? "waiting for it" : "trying again");
}

}  // namespace gustline
