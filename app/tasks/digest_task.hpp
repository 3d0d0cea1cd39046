#pragma once
// The storm digest's rewrite by the language-model service: the built-in
// digest as facts in a prompt, one POST to the Messages API, and one reply
// (the model's text as received, or why there is none) on the channel the
// digest waits on. A request that does not finish within its time-out is a
// failed reply, so the digest window never waits for good.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/channel.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace gustline {

inline constexpr std::string_view kDigestMessagesUrl = "https://api.anthropic.com/v1/messages";
inline constexpr std::chrono::milliseconds kDigestTimeout{60'000};

// The JSON body of the request for `facts`, compact, members in name order.
std::string digest_request_body(std::string_view facts);
// The model's text of a 2xx answer's body, or the failure text.
base::Result<std::string> digest_reply_text(std::string_view body);

// Asks the service and sends exactly one reply to `reply` (a dropped
// receiver loses it quietly).
void enhance_storm_digest_task(std::string facts, std::string key, const base::HttpClient& client,
                               const std::shared_ptr<base::Channel<base::Result<std::string>>>& reply,
                               std::chrono::milliseconds timeout = kDigestTimeout);

}  // namespace gustline
