/*
 * Sends and receives position reports as UDP datagrams over IPv4. Each socket object owns one
 * descriptor and closes it when destroyed, so a sender and a receiver thread each hold their own,
 * made by duplicating the first. Sending encodes the report once and tries each target; receiving
 * loops on its thread, checks each datagram and passes the readable ones to the peer channel.
 * Binding and sending return their errors to the caller, while the receiver has nobody to return
 * them to.
 */
#include "app/share/share_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/core.h>

#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::string_view kShareSocketLog = "gustline::share";

std::string share_socket_errno_text(int e) {
  return std::error_code(e, std::generic_category()).message();
}

// inet_pton takes only the full four-part decimal form, so a short form such as "127.1" is
// refused.
bool ipv4(const std::string& text, in_addr& out) {
  return ::inet_pton(AF_INET, text.c_str(), &out) == 1;
}

}  // namespace

std::vector<ShareTarget> share_broadcast_targets(const std::string& local_ipv4) {
  std::vector<ShareTarget> out{{"255.255.255.255", kSharePort}};
  in_addr a{};
  if (!ipv4(local_ipv4, a)) return out;
  // The address has passed the check, so a dot is sure to be found. Replacing the last number
  // gives the broadcast address of a /24 network.
  const auto dot = local_ipv4.rfind('.');
  out.push_back({local_ipv4.substr(0, dot) + ".255", kSharePort});
  return out;
}

base::Result<ShareSocket> ShareSocket::bind(const std::string& address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (!ipv4(address, a.sin_addr)) return base::fail(fmt::format("not an IPv4 address: {}", address));
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::fail(share_socket_errno_text(errno));
  // Ownership starts here, so each failing return below closes the descriptor. The error text is
  // built before that close can change errno.
  ShareSocket s(fd);
  const int on = 1;
  // Without this option the system refuses to send to a broadcast address.
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
    return base::fail(share_socket_errno_text(errno));
  // A second station on the same machine binds the same port: reports are
  // broadcasts, and every socket bound to a broadcast's port gets a copy.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    return base::fail(share_socket_errno_text(errno));
  // Address reuse has an effect only if it was set before this call. With port 0 the system picks
  // a free port, which port() then reports.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    return base::fail(fmt::format("cannot bind {}:{}: {}", address, port, share_socket_errno_text(errno)));
  return s;
}

ShareSocket& ShareSocket::operator=(ShareSocket&& o) noexcept {
  // Assigning an object to itself would otherwise close the descriptor it goes on using.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

ShareSocket::~ShareSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t ShareSocket::port() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

base::Result<ShareSocket> ShareSocket::duplicate() const {
  // Both descriptors refer to the same bound socket with the same options, and closing one leaves
  // the other working.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return base::fail(share_socket_errno_text(errno));
  return ShareSocket(fd);
}

base::Status ShareSocket::send_peer(const Peer& peer, const std::vector<ShareTarget>& targets) const {
  auto body = encode_peer_json(peer);
  if (!body) return base::fail(body.error());
  base::Status result;
  for (const auto& t : targets) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(t.port);
    if (!ipv4(t.address, a.sin_addr)) {
      if (result) result = base::fail(fmt::format("not an IPv4 address: {}", t.address));
      continue;
    }
    // The send stands before the test of `result`, so it happens even after an earlier failure;
    // swapped, the first error would stop all later sends. The test keeps that first error from
    // being overwritten.
    if (::sendto(fd_, body->data(), body->size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0 &&
        result)
      result = base::fail(
          fmt::format("send to {}:{} failed: {}", t.address, t.port, share_socket_errno_text(errno)));
  }
  return result;
}

// Takes the socket by value, so the descriptor is closed when the loop ends, and the shared
// pointer keeps the channel alive until then.
void run_share_receiver(ShareSocket socket, std::shared_ptr<PeerChannel> out) {
  char buf[kShareDatagramBytes];
  while (!out->closed()) {
    pollfd p{socket.fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, 250);
    // An interrupted wait is no error; going round again also looks at the channel first.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    // recvmsg is used because it reports in msg_flags whether the datagram was cut, which the
    // returned length alone does not show.
    iovec io{buf, sizeof buf};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    const ssize_t n = ::recvmsg(socket.fd(), &m, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      base::log_debug(kShareSocketLog, "share receiver ends: {}", share_socket_errno_text(errno));
      break;
    }
    // A report never needs more room: a longer datagram is cut by the
    // system, and half a report must not be read as one.
    if (m.msg_flags & MSG_TRUNC) {
      base::log_debug(kShareSocketLog, "share packet ignored: datagram longer than {} bytes",
                      kShareDatagramBytes);
      continue;
    }
    // An empty datagram is legal in UDP and arrives here as an empty text, not as an end of
    // stream.
    auto peer = read_peer(std::string_view(buf, static_cast<std::size_t>(n)));
    if (!peer) {
      base::log_debug(kShareSocketLog, "share packet ignored: {}", peer.error());
      continue;
    }
    // A send the channel refuses ends the thread at once.
    if (!out->send(std::move(*peer))) break;
  }
}

}  // namespace gustline
