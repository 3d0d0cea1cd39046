#pragma once
// Position sharing while it is switched on: the peer channel (the frame
// drains it), the own share id, the LAN socket with its receiver (an owned
// thread, joined when sharing stops) and the relay's one-at-a-time runner.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/share/share_socket.hpp"
#include "app/platform/instant.hpp"
#include "app/tasks/share_relay.hpp"

namespace gustline {

// Where the LAN side binds and sends; tests bind loopback and send to each other.
struct ShareTransport {
  std::string bind_address = "0.0.0.0";
  std::uint16_t port = kSharePort;
  // None: the broadcast address and the subnet guess of the outbound interface.
  std::optional<std::vector<ShareTarget>> targets;
};

struct ShareState {
  std::shared_ptr<PeerChannel> peers_in = base::make_channel<Peer>();
  std::string share_id;
  std::optional<ShareSocket> socket;
  std::thread receiver;
  ShareRelayExchanger relay;

  ShareState() = default;
  ShareState(const ShareState&) = delete;
  ShareState& operator=(const ShareState&) = delete;
  // Closes the channel, which ends the receiver within its 250 ms poll.
  ~ShareState() {
    peers_in->close();
    if (receiver.joinable()) receiver.join();
  }
};

struct AppShare {
  ShareTransport share_transport;
  std::unique_ptr<ShareState> share_state;
  std::map<std::string, Peer, std::less<>> peers;
  std::optional<Instant> last_share_send;
};

}  // namespace gustline
