/*
 * Runs position sharing one step per frame. While the setting is on, the first step creates the
 * state with its id, socket and receiver thread; each step then empties the channel `peers_in`
 * into the peer map, prunes that map, and sends the own position when the interval has passed. The
 * channel is what the receiver thread and the relay run are given, so the peer map itself is
 * changed only in the step.
 */
#include "app/frame/share_step.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/share/gpx.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/share_state.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr std::string_view kShareStepLog = "gustline::share";

void share_step_start(AppShare& share, std::int64_t now_unix) {
  auto state = std::make_unique<ShareState>();
  state->share_id = make_share_id(now_unix, static_cast<std::uint32_t>(::getpid()));
  auto socket = ShareSocket::bind(share.share_transport.bind_address, share.share_transport.port);
  if (!socket) {
    base::log_warn(kShareStepLog, "position sharing: UDP bind on :{} failed, LAN transport off",
                   share.share_transport.port);
  } else if (auto copy = socket->duplicate(); !copy) {
    base::log_warn(kShareStepLog, "position sharing: {}, LAN transport off", copy.error());
  } else {
    // The thread gets the duplicate and its own copy of `peers_in`, while the original socket
    // stays here for sending.
    state->receiver = std::thread(run_share_receiver, std::move(*copy), state->peers_in);
    state->socket = std::move(*socket);
  }
  // The state is stored even when the bind failed, so the bind is not tried again each frame;
  // switching sharing off and on makes a new attempt. The relay works without the socket.
  share.share_state = std::move(state);
}

void share_step_send(AppMapState& map, AppSettings& settings, AppShare& share, AppServices& services,
                     Instant now, std::int64_t now_unix) {
  ShareState& state = *share.share_state;
  const auto& s = settings.settings;
  // Without a fix there is nothing to send, but the relay's list is still
  // read: someone at home watches the chasers.
  if (!map.gps_fix && s.share_relay.empty()) return;
  if (share.last_share_send &&
      (now < *share.last_share_send || now - *share.last_share_send < kShareSendInterval))
    return;
  // Stamped before anything is sent, so a failed broadcast also waits for the next interval: after
  // a send at 20 s, a step at 29 s returns and one at 30 s goes on.
  share.last_share_send = now;
  std::optional<Peer> own;
  if (map.gps_fix)
    own = Peer{state.share_id,
               s.share_name.empty() ? "me" : s.share_name,
               map.gps_fix->longitude,
               map.gps_fix->latitude,
               now_unix,
               s.share_video_url};
  if (own && state.socket) {
    const auto targets =
        share.share_transport.targets.value_or(share_broadcast_targets(outbound_ipv4_guess()));
    if (auto sent = state.socket->send_peer(*own, targets); !sent)
      base::log_debug(kShareStepLog, "position broadcast failed: {}", sent.error());
  }
  // `own` is empty without a fix, and the run then has no position to pass on.
  if (!s.share_relay.empty() && services.runtime)
    state.relay.start(*services.runtime, ShareRelayRun{state.peers_in, own, s.share_relay, state.share_id});
}

}  // namespace

bool merge_peer(PeerMap& peers, Peer peer, std::string_view own_id, std::int64_t now_unix) {
  if (peer.id == own_id || !track_position_usable(peer.lon, peer.lat)) return false;
  peer.ts = std::min(peer.ts, now_unix);
  const auto it = peers.find(peer.id);
  if (it != peers.end()) {
    if (it->second.ts > peer.ts) return false;
    it->second = std::move(peer);
    return true;
  }
  // Checked only after the lookup, so ids already held keep being updated when the map is full.
  if (peers.size() >= kMaxRelayPeers) return false;
  // The key is copied first because `peer`, which holds it, is moved in the same call.
  std::string id = peer.id;
  peers.emplace(std::move(id), std::move(peer));
  return true;
}

std::size_t prune_peers(PeerMap& peers, std::int64_t now_unix) {
  return std::erase_if(peers, [&](const auto& entry) {
    std::int64_t age = 0;
    // A ts so far back that now - ts overflows is as old as any.
    if (__builtin_sub_overflow(now_unix, entry.second.ts, &age)) return true;
    // A report exactly 300 seconds old stays; at 301 it goes.
    return age > kPeerMaxAgeSeconds;
  });
}

std::string make_share_id(std::int64_t now_unix, std::uint32_t pid) {
  // The process id changes only the low 32 bits, so two processes started in the same second still
  // differ: 16 XOR 1 is 17, written "11".
  return fmt::format("{:x}", static_cast<std::uint64_t>(now_unix) ^ pid);
}

std::string outbound_ipv4_guess() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(53);
  ::inet_pton(AF_INET, "192.0.2.1", &to.sin_addr);
  std::string out;
  sockaddr_in local{};
  socklen_t len = sizeof local;
  // The connect makes the system choose a route and with it a local address, which getsockname
  // reads back. A failure here leaves `out` empty and still reaches the close below.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_family == AF_INET) {
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) out = text;
  }
  ::close(fd);
  return out;
}

void share_step(AppMapState& map, AppSettings& settings, AppShare& share, AppServices& services, Instant now,
                std::int64_t now_unix) {
  if (!settings.settings.share_position) {
    if (share.share_state) {
      share.share_state.reset();
      share.peers.clear();
    }
    return;
  }
  if (!share.share_state) share_step_start(share, now_unix);
  bool changed = false;
  while (auto p = share.share_state->peers_in->try_recv())
    changed |= merge_peer(share.peers, std::move(*p), share.share_state->share_id, now_unix);
  // `|=` does not short-circuit, so pruning runs even when a merge has already set `changed`.
  // Coming after the merges, it also removes reports that arrived too old.
  changed |= prune_peers(share.peers, now_unix) > 0;
  if (changed && services.repaint) services.repaint();
  share_step_send(map, settings, share, services, now, now_unix);
}

}  // namespace gustline
