/*
 * Sends alert messages over the network and decides from each answer whether to try again.
 * DeliveryService::start puts a job on the runtime, run_attempt sends its request, and
 * check_delivery_result sorts the result; a transient failure comes back to run_attempt through a
 * timer until the waits run out. The build functions only shape requests. Attempts share one
 * client, schedule and retry count through DeliveryShared, which they keep alive themselves, while
 * the runtime is held by plain pointer and has to outlive them.
 */
#include "app/notify/delivery.hpp"

#include <openssl/evp.h>

#include <algorithm>

#include "base/log.hpp"
#include "base/url_text.hpp"

namespace gustline {

namespace {

constexpr std::string_view kDeliveryLog = "gustline::notify";

std::string status_text(long status) {
  const auto reason = base::http_reason_phrase(status);
  if (reason.empty()) return fmt::format("{} <unknown status code>", status);
  return fmt::format("{} {}", status, reason);
}

std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock writes four characters per started group of three bytes and then a NUL, hence
  // the extra byte: 4 input bytes need 9, and the resize below keeps 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::string masked_delivery_address(std::string_view url) {
  const auto scheme = url.find("://");
  // Starts the search behind "://", whose own slashes would otherwise be taken for the start of
  // the path.
  const std::size_t host_at = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto path = url.find_first_of("/?#", host_at);
  if (path == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, path)) + "/\u2026";
}

DeliveryOutcome check_delivery_result(std::string_view label, std::string_view phase,
                                      const base::Result<base::HttpResponse>& result, std::string_view address) {
  if (!result) {
    // The client's errors name the address it was given (its query cut off):
    // the path of a webhook is its secret.
    std::string error = result.error();
    const std::string_view bare = address.substr(0, address.find_first_of("?#"));
    // An empty address would match at every position and the loop below would never advance.
    // Searching on behind the replacement matters too: an address without a path is its own masked
    // form and would be found again forever.
    if (!bare.empty()) {
      const std::string masked = masked_delivery_address(bare);
      for (auto at = error.find(bare); at != std::string::npos; at = error.find(bare, at + masked.size()))
        error.replace(at, bare.size(), masked);
    }
    base::log_warn(kDeliveryLog, "{} {} failed: {}", label, phase, error);
    return DeliveryOutcome::Transient;
  }
  const long status = result->status;
  if (status >= 200 && status <= 299) return DeliveryOutcome::Delivered;
  base::log_warn(kDeliveryLog, "{} {} returned {}", label, phase, status_text(status));
  // Statuses such as 404, or a 3xx that arrives here, are final: repeating the same request is not
  // tried.
  return status == 429 || (status >= 500 && status <= 599) ? DeliveryOutcome::Transient
                                                           : DeliveryOutcome::Final;
}

std::string encode_header_text(std::string_view text) {
  // Bytes from 0x80 up fail this test whether char is signed (negative) or unsigned (above 0x7e).
  // Empty text passes and is returned empty.
  const bool plain = std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
  if (plain) return std::string(text);
  // Line breaks and NUL would end or cut the header: they read as blanks.
  std::string cleaned(text);
  for (char& c : cleaned)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return "=?UTF-8?B?" + base64(cleaned) + "?=";
}

base::HttpRequest build_webhook_request(std::string url, std::string payload) {
  base::HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.headers = {{"Content-Type", "application/json"}};
  r.body = std::move(payload);
  return r;
}

// The URL carries the Matrix transaction number, and retries send this same request, so the
// homeserver can recognise a repeat of a message it already took.
base::HttpRequest build_matrix_request(std::string url, std::string payload, std::string_view token) {
  base::HttpRequest r;
  r.method = "PUT";
  r.url = std::move(url);
  r.headers = {{"Authorization", "Bearer " + std::string(token)}, {"Content-Type", "application/json"}};
  r.body = std::move(payload);
  return r;
}

base::HttpRequest build_ntfy_request(std::string_view topic, std::string_view title, std::string body,
                                     std::string_view priority) {
  base::HttpRequest r;
  r.method = "POST";
  // The topic is the user's text (or a synced copy's): encoded, it stays one
  // path segment of the push server whatever it holds.
  r.url = std::string(kNtfyBaseUrl) + base::percent_encode(topic);
  r.headers = {{"Title", encode_header_text(title)},
               {"Priority", std::string(priority)},
               {"Tags", "warning,cloud_with_lightning"}};
  r.body = std::move(body);
  return r;
}

struct DeliveryShared {
  std::shared_ptr<base::HttpClient> client;
  RetrySchedule schedule;
  std::atomic<int> retrying{0};
};

namespace {

// One job's state across its attempts; `retry` is also the index of the next wait.
struct Attempt {
  std::shared_ptr<DeliveryShared> shared;
  base::Runtime* runtime;
  DeliveryJob job;
  std::function<void(bool)> done;
  std::size_t retry = 0;  // retries made so far
};

}  // namespace

DeliveryService::DeliveryService(base::Runtime& runtime, std::shared_ptr<base::HttpClient> client,
                                 RetrySchedule schedule)
    : runtime_(runtime), shared_(std::make_shared<DeliveryShared>()) {
  // Webhook addresses, tokens and topics are secrets: a delivery never
  // follows a redirect, so they reach no other host than the one configured.
  auto options = client->options();
  // Set on a copy of the options, so the caller's client keeps its own redirect limit.
  options.max_redirects = 0;
  shared_->client = std::make_shared<base::HttpClient>(std::move(options));
  shared_->schedule = std::move(schedule);
}

int DeliveryService::retrying() const {
  return shared_->retrying.load();
}

namespace {

// `holds_slot` tells whether this job is counted in `retrying`. The slot is given back before
// `done` runs, so a callback that reads the count no longer finds this job in it.
void finish(const std::shared_ptr<Attempt>& a, bool delivered, bool holds_slot) {
  if (holds_slot) --a->shared->retrying;
  if (a->done) a->done(delivered);
}

// Makes one attempt, then either finishes the job or schedules the next. With the default waits of
// 2, 8 and 30 seconds a job that keeps failing sends four requests: the first and three retries.
void run_attempt(std::shared_ptr<Attempt> a) {
  auto* shared = a->shared.get();
  const bool first = a->retry == 0;
  const auto outcome =
      check_delivery_result(a->job.label, first ? "delivery" : "retry", shared->client->send(a->job.request),
                            a->job.request.url);
  if (outcome == DeliveryOutcome::Delivered) {
    if (!first) base::log_info(kDeliveryLog, "{} delivery succeeded on retry", a->job.label);
    return finish(a, true, !first);
  }
  if (outcome == DeliveryOutcome::Final) return finish(a, false, !first);
  if (first) {
    // A job takes its slot once, at its first failure, and keeps it until finish. fetch_add
    // returns the count before the addition: with a limit of 32 the 33rd job reads 32, gives the
    // slot back and is dropped.
    if (shared->retrying.fetch_add(1) >= shared->schedule.max_retrying) {
      --shared->retrying;
      base::log_warn(kDeliveryLog, "{}: retry queue full, dropping", a->job.label);
      return finish(a, false, false);
    }
  }
  // An empty schedule ends here right after the first failure, with the slot already taken.
  if (a->retry >= shared->schedule.waits.size()) {
    base::log_warn(kDeliveryLog, "{}: giving up after {} retries", a->job.label, a->retry);
    return finish(a, false, true);
  }
  const auto wait = shared->schedule.waits[a->retry++];
  auto* runtime = a->runtime;
  // The timer only hands over to a blocking task, because the send waits for the network.
  runtime->after(wait, [a, runtime] { runtime->spawn_blocking([a] { run_attempt(a); }); });
}

}  // namespace

void DeliveryService::start(DeliveryJob job, std::function<void(bool)> done) {
  auto a = std::make_shared<Attempt>(Attempt{shared_, &runtime_, std::move(job), std::move(done)});
  runtime_.spawn_blocking([a] { run_attempt(a); });
}

}  // namespace gustline
