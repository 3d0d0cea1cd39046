/*
 * Turns the storm digest's facts into one blocking POST and hands back either the model's text or
 * the reason there is none. enhance_storm_digest_task drives the exchange: digest_task_ask sends
 * the body built by digest_request_body and passes a good answer's body to digest_reply_text.
 * Failures at any of these steps travel as the error side of the same string result, so the
 * receiver has one thing to wait for. No state is kept between calls.
 */
#include "app/tasks/digest_task.hpp"

#include <fmt/core.h>

#include "app/tasks/task_errors.hpp"
#include "base/json_value.hpp"

namespace gustline {
namespace {

using DigestTaskReply = base::Result<std::string>;

constexpr std::string_view kDigestPrompt =
    "You are a calm, plain-language weather briefer for the general public. In 2-4 short sentences, explain what "
    "these active weather conditions mean and what people in the area should do. Do not invent facts beyond what "
    "is given. Facts:";

DigestTaskReply digest_task_ask(const std::string& facts, const std::string& key, const base::HttpClient& client,
                            std::chrono::milliseconds timeout) {
  base::HttpRequest request;
  request.method = "POST";
  request.url = std::string(kDigestMessagesUrl);
  request.headers = {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}};
  request.body = digest_request_body(facts);
  request.timeout = timeout;
  auto response = client.send(request);
  if (!response) return std::unexpected(response.error());
  // A send that got no response has already returned its own error; here a response came back with
  // a bad status. A 503 reads "Anthropic API error 503 Service Unavailable", and its body is not
  // parsed.
  if (!response->ok())
    return std::unexpected(
        fmt::format("Anthropic API error {} {}", response->status, base::http_reason_phrase(response->status)));
  return digest_reply_text(response->body);
}

}  // namespace

std::string digest_request_body(std::string_view facts) {
  using base::json::Value;
  Value::Object message{{"content", Value(std::string(kDigestPrompt) + "\n\n" + std::string(facts))},
                        {"role", Value("user")}};
  Value::Object body{{"max_tokens", Value::u64(400)},
                     {"messages", Value(Value::Array{Value(std::move(message))})},
                     {"model", Value("claude-haiku-4-5")}};
  return Value(std::move(body)).dump();
}

// Takes the text of the first content block and ignores later ones: {"content":[{"text":"Stay
// in."}]} gives "Stay in.". A body that is not JSON fails with the parser's message, any other
// mismatch with the fixed shape text.
DigestTaskReply digest_reply_text(std::string_view body) {
  auto doc = base::json::parse_document(body);
  if (!doc) return std::unexpected(doc.error().text());
  constexpr std::string_view shape = "unexpected API response shape";
  const base::json::Value* content = doc->as_object() ? doc->find("content") : nullptr;
  const auto* list = content ? content->as_array() : nullptr;
  // The emptiness test must come before front(), which needs at least one element.
  if (!list || list->empty() || !list->front().as_object()) return std::unexpected(std::string(shape));
  const base::json::Value* text = list->front().find("text");
  if (!text || !text->as_string()) return std::unexpected(std::string(shape));
  return *text->as_string();
}

void enhance_storm_digest_task(std::string facts, std::string key, const base::HttpClient& client,
                               const std::shared_ptr<base::Channel<DigestTaskReply>>& reply,
                               std::chrono::milliseconds timeout) {
  DigestTaskReply answer = std::unexpected(std::string("no answer"));
  // Whatever happens, one reply goes back, so the window's Generate comes back.
  try {
    answer = digest_task_ask(facts, key, client, timeout);
  } catch (...) {
    answer = std::unexpected(exception_text(std::current_exception()));
  }
  // A null channel is accepted and the answer is dropped.
  if (reply) (void)reply->send(std::move(answer));
}

}  // namespace gustline
