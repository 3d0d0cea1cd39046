#pragma once
// The position report that instances share on the local network and through
// a relay, and its one JSON form: written compact in field order, read in the
// object form (any order, unknown keys skipped) or the positional form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace gustline {

struct Peer {
  std::string id;
  std::string name;
  double lon = 0;
  double lat = 0;
  std::int64_t ts = 0;    // Unix seconds, UTC
  std::string video_url;  // empty when there is none
  friend bool operator==(const Peer&, const Peer&) = default;
};

// Limits on what another instance or a relay may hand us: a report names a
// short identifier and display name and at most one ordinary web address.
inline constexpr std::size_t kMaxPeerIdBytes = 64;
inline constexpr std::size_t kMaxPeerNameBytes = 64;
inline constexpr std::size_t kMaxPeerVideoUrlBytes = 2048;
inline constexpr std::size_t kMaxRelayPeers = 1000;

// id 0, name 1, lon 2, lat 3, ts 4, video_url 5; any other key 6.
std::size_t match_share_field_name(std::string_view key);

// {"id":..,"name":..,"lon":..,"lat":..,"ts":..,"video_url":..} without white
// space; a position that is not finite is written as null.
base::Result<std::string> encode_peer_json(const Peer& peer);

// One report, the whole text (white space may surround it). Fails with the
// reader's message, or when a field is over its limit. A video link that is
// not an http or https address is dropped (read as empty): the window opens
// that link, and nothing but a web page or stream should come of it.
base::Result<Peer> read_peer(std::string_view text);

// A relay's answer: one JSON array of reports, taken whole or not at all,
// with at most kMaxRelayPeers of them.
base::Result<std::vector<Peer>> read_peer_list(std::string_view text);

}  // namespace gustline
