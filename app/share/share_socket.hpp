#pragma once
// The local-network side of position sharing: one UDP socket bound on port
// 41777 with broadcast permission, the datagrams sent from it, and the
// receiver thread's body that turns datagrams into peers on the peer channel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/share/peer.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"

namespace gustline {

inline constexpr std::uint16_t kSharePort = 41777;
inline constexpr std::size_t kShareDatagramBytes = 2048;

// Peers from the receiver and the relay runs to the window.
using PeerChannel = base::Channel<Peer>;

struct ShareTarget {
  std::string address;  // dotted IPv4
  std::uint16_t port = kSharePort;
};

// The broadcast address and the subnet broadcast of `local_ipv4`
// ("192.168.1.23" -> "192.168.1.255"), both on port 41777; only the first
// when the local address is not a dotted IPv4 address.
std::vector<ShareTarget> share_broadcast_targets(const std::string& local_ipv4);

class ShareSocket {
 public:
  // Binds `address`:`port` (0.0.0.0 and 41777 for the window; tests bind the
  // loopback address and port 0) with broadcast permission, shared with
  // other stations on the machine bound to the same port.
  static base::Result<ShareSocket> bind(const std::string& address = "0.0.0.0", std::uint16_t port = kSharePort);
  ShareSocket(ShareSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  ShareSocket& operator=(ShareSocket&& o) noexcept;
  ~ShareSocket();

  std::uint16_t port() const;
  // A second handle on the same socket, for the receiver thread.
  base::Result<ShareSocket> duplicate() const;
  // The report as one datagram to each target; the first failure is returned
  // after all targets were tried.
  base::Status send_peer(const Peer& peer, const std::vector<ShareTarget>& targets) const;
  int fd() const { return fd_; }

 private:
  explicit ShareSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The receiver thread: one datagram at a time, each read as a Peer and sent
// on `out`. Datagrams that do not read, and those longer than 2048 bytes,
// are dropped with a debug record. Ends on a receive error, or once `out` is
// closed (looked at after every datagram and at least every 250 ms, so a
// window that stopped sharing does not leave the thread waiting for traffic).
void run_share_receiver(ShareSocket socket, std::shared_ptr<PeerChannel> out);

}  // namespace gustline
