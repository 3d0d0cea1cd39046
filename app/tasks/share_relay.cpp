/*
 * Makes one exchange with a position relay and keeps exchanges from overlapping.
 * ShareRelayExchanger::start claims a shared busy flag and runs exchange_share_relay on the
 * blocking pool, which posts, reads the list and forwards the peers through run.out.
 */
#include "app/tasks/share_relay.hpp"

#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::string_view kShareRelayLog = "gustline::app";

}  // namespace

void exchange_share_relay(ShareRelayRun run, const ShareRelayLimits& limits) {
  base::HttpClientOptions options;
  options.connect_timeout = limits.connect_timeout;
  options.timeout = limits.request_timeout;
  options.max_body_bytes = limits.max_list_bytes;
  // One client serves both requests, so the same timeouts and body limit hold for the post and the
  // list.
  const base::HttpClient client(options);

  if (run.own) {
    auto body = encode_peer_json(*run.own);
    if (!body) {
      base::log_warn(kShareRelayLog, "share encode failed: {}", body.error());
      return;
    }
    base::HttpRequest post;
    post.method = "POST";
    post.url = run.relay;
    post.headers = {{"content-type", "application/json"}};
    post.body = std::move(*body);
    if (auto r = client.send(post); !r) {
      base::log_warn(kShareRelayLog, "share relay post failed: {}", r.error());
      return;
    }
  }
  auto got = client.get(run.relay);
  if (!got) {
    base::log_warn(kShareRelayLog, "share relay get failed: {}", got.error());
    return;
  }
  auto peers = read_peer_list(got->body);
  if (!peers) {
    base::log_warn(kShareRelayLog, "share relay list unreadable: {}", peers.error());
    return;
  }
  // Compared with own_id, not own->id, because own may be none.
  for (auto& p : *peers)
    if (p.id != run.own_id) run.out->send(std::move(p));
}

bool ShareRelayExchanger::start(base::Runtime& runtime, ShareRelayRun run) {
  bool expected = false;
  // Test and claim are one atomic step, so two callers at once cannot both start a run.
  if (!state_->busy.compare_exchange_strong(expected, true)) return false;
  // The task shares ownership of the state, so the exchanger may be destroyed while a run is in
  // flight.
  runtime.spawn_blocking([state = state_, run = std::move(run)]() mutable {
    // The destructor clears the flag on an early return or an exception too; a flag left set would
    // turn away all later runs.
    struct Done {
      State& s;
      ~Done() { s.busy.store(false); }
    } done{*state};
    exchange_share_relay(std::move(run), state->limits);
  });
  return true;
}

}  // namespace gustline
