#pragma once
// Network deliveries of alerts (chat webhooks, Matrix room messages, push
// messages): one request per attempt, transient failures (no answer, 429,
// 5xx) retried after the waits of the schedule, everything reported only
// through the log under a label that never holds the address or token.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"

namespace gustline {

struct RetrySchedule {
  std::vector<std::chrono::milliseconds> waits{std::chrono::seconds(2), std::chrono::seconds(8),
                                               std::chrono::seconds(30)};
  int max_retrying = 32;  // deliveries in their retry phase at once, all kinds together
};

// The public push server; the topic is appended.
inline constexpr std::string_view kNtfyBaseUrl = "https://ntfy.sh/";

// One delivery: its log label ("discord webhook", "matrix webhook", "ntfy push")
// and the request every attempt sends.
struct DeliveryJob {
  std::string label;
  base::HttpRequest request;
};

enum class DeliveryOutcome { Delivered, Final, Transient };

// The address with everything after its host cut to "/…": a webhook's path
// is its token.
std::string masked_delivery_address(std::string_view url);

// Judges one attempt and logs a failure: "<label> <phase> returned <status>"
// or "<label> <phase> failed: <error>", where the error names `address`
// (the request's) only masked.
DeliveryOutcome check_delivery_result(std::string_view label, std::string_view phase,
                                      const base::Result<base::HttpResponse>& result,
                                      std::string_view address = {});

// A header value the push server reads back as the text: printable ASCII as it
// stands, anything else (line breaks, NUL, non-ASCII) as one base64 encoded
// word, so no control byte ever reaches a header line.
std::string encode_header_text(std::string_view text);

base::HttpRequest build_webhook_request(std::string url, std::string payload);
base::HttpRequest build_matrix_request(std::string url, std::string payload, std::string_view token);
base::HttpRequest build_ntfy_request(std::string_view topic, std::string_view title, std::string body,
                                     std::string_view priority);

struct DeliveryShared;

// Starts deliveries on a runtime; every job runs as its own task and owns its copies.
class DeliveryService {
 public:
  DeliveryService(base::Runtime& runtime, std::shared_ptr<base::HttpClient> client,
                  RetrySchedule schedule = {});

  // `done` (optional) hears whether the job was delivered, after its last attempt.
  void start(DeliveryJob job, std::function<void(bool delivered)> done = {});
  int retrying() const;

 private:
  base::Runtime& runtime_;
  std::shared_ptr<DeliveryShared> shared_;
};

}  // namespace gustline
