#pragma once
// The frame's position-sharing step: sharing switched on and off with its
// setting, the peers heard since the last frame stored (newest report per
// id), reports older than five minutes pruned, and the own position sent
// every 10 s on the LAN and to the relay (whose list is read every 10 s
// even without a fix).

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "app/pane/camera.hpp"
#include "app/platform/instant.hpp"
#include "app/share/peer.hpp"

namespace gustline {

struct AppMapState;
struct AppServices;
struct AppSettings;
struct AppShare;

inline constexpr std::int64_t kPeerMaxAgeSeconds = 300;
inline constexpr std::chrono::seconds kShareSendInterval{10};

using PeerMap = std::map<std::string, Peer, std::less<>>;

// Stores one report: not our own, a position on the globe, its `ts` held to
// `now_unix` (a clock far ahead would never be pruned and would shut out the
// sender's true reports), not older than the stored one (an equal ts
// replaces it), and no new id once kMaxRelayPeers are held. True when stored.
bool merge_peer(PeerMap& peers, Peer peer, std::string_view own_id, std::int64_t now_unix);
// Removes reports more than kPeerMaxAgeSeconds old; the number removed.
std::size_t prune_peers(PeerMap& peers, std::int64_t now_unix);

// Lowercase hex without leading zeros of (unix seconds XOR process id).
std::string make_share_id(std::int64_t now_unix, std::uint32_t pid);

// The dotted IPv4 address of the interface that would reach the internet
// (a UDP connect sends nothing); empty without one.
std::string outbound_ipv4_guess();

void share_step(AppMapState& map, AppSettings& settings, AppShare& share, AppServices& services, Instant now,
                std::int64_t now_unix);

}  // namespace gustline
