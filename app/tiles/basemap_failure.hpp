#pragma once
// Why a basemap does not load, as the pane's load-state line names it: the
// host that failed and what it did. The tile index and the tiles report it;
// a tile that arrives takes it away.

#include <optional>
#include <string>
#include <string_view>

namespace gustline {

struct BasemapFailure {
  std::string host;    // "tiles.example.org"
  std::string reason;  // follows the host: "answered HTTP 503", "sent no map data", "cut a tile short"
  bool waiting = false;  // nothing has come back yet: the requests are still out
  friend bool operator==(const BasemapFailure&, const BasemapFailure&) = default;
};

// The host part of an address ("https://a.example.org:8443/x?k" gives
// "a.example.org:8443"); the text itself when it names no scheme.
std::string_view url_host(std::string_view url);

// The failure of a fetch from `url` whose error read `error`, in the words a
// user knows: an error status ("HTTP status 503 for …", "… answered HTTP
// 503") is "answered HTTP 503", a body that is no tile or index "sent no map
// data", a body that broke off "cut a tile short", a time-out or stall "did
// not answer in time", a refused connection "refused the connection", a name
// that does not resolve "could not be found", anything else "could not be
// reached (<the transfer's words>)".
BasemapFailure basemap_failure(std::string_view url, std::string_view error);

// The pane's line: "Basemap unavailable — <host> <reason>; trying again"
// ("; waiting for it" while the requests are still out).
std::string basemap_failure_line(const BasemapFailure& failure);

}  // namespace gustline
