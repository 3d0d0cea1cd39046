#pragma once
// Position sharing through a relay the user hosts: post the own report, read
// back the relay's list and hand every other instance's report to the window.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/share/peer.hpp"
#include "app/share/share_socket.hpp"
#include "base/runtime.hpp"

namespace gustline {

struct ShareRelayRun {
  std::shared_ptr<PeerChannel> out;
  std::optional<Peer> own;  // none without a fix: the list is read, nothing posted
  std::string relay;   // the share_relay setting
  std::string own_id;  // equal to own.id
};

struct ShareRelayLimits {
  // A relay that stops answering must not hold a run for ever: the next run
  // would wait behind it (see ShareRelayExchanger).
  std::chrono::milliseconds connect_timeout{5'000};
  std::chrono::milliseconds request_timeout{15'000};
  // The list of a small group of users fits easily.
  std::uint64_t max_list_bytes = 1u << 20;
};

// One run: POST of the report ("content-type: application/json") when there
// is one, then GET of the list, each with its own client of default settings. Failures are one
// warning under gustline::app ("share encode failed: ", "share relay post
// failed: ", "share relay get failed: ", "share relay list unreadable: ")
// and end the run. Blocks: run it on the runtime's blocking pool.
void exchange_share_relay(ShareRelayRun run, const ShareRelayLimits& limits = {});

// Starts runs for the window's sharing step, never more than one at a time.
class ShareRelayExchanger {
 public:
  explicit ShareRelayExchanger(ShareRelayLimits limits = {}) : state_(std::make_shared<State>(limits)) {}
  // False, and nothing started, while the previous run is still in flight.
  bool start(base::Runtime& runtime, ShareRelayRun run);
  bool in_flight() const { return state_->busy.load(); }

 private:
  struct State {
    explicit State(ShareRelayLimits l) : limits(l) {}
    ShareRelayLimits limits;
    std::atomic<bool> busy{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace gustline
