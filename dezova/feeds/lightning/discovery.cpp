// Which GLM files of a bucket a poll downloads. Keys are never parsed: their
// byte order is their order in time.

#include <algorithm>

#include <fmt/core.h>

#include "dezova/feeds/lightning/glm.hpp"

namespace dezova {

std::string glm_hour_prefix(GlmTime t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const auto ordinal = (day - sys_days{ymd.year() / January / 1}).count() + 1;
  const auto hour = duration_cast<hours>(t - day).count();
  return fmt::format("{}/{:04}/{:03}/{:02}/", kGlmProduct, static_cast<int>(ymd.year()), ordinal, hour);
}

base::Result<std::vector<std::string>> list_glm_keys(const base::HttpClient& client, std::string_view bucket,
                                                     GlmTime t) {
  // The prefix holds only letters, digits, '-' and '/', so it goes in unencoded.
  const auto url = fmt::format("{}/?list-type=2&prefix={}&max-keys=1000", bucket, glm_hour_prefix(t));
  auto response = client.get(url);
  if (!response) return base::fail(response.error());
  if (auto status = base::http_status_error(*response, url)) return base::fail(*status);
  const std::string_view body = response->body;
  if (body.find("<ListBucketResult") == std::string_view::npos)
    return base::fail(fmt::format("the answer for {} is not an object listing", glm_hour_prefix(t)));
  std::vector<std::string> keys;
  constexpr std::string_view open = "<Key>", close = "</Key>";
  for (std::size_t at = 0;;) {
    const auto start = body.find(open, at);
    if (start == std::string_view::npos) break;
    const auto end = body.find(close, start + open.size());
    if (end == std::string_view::npos) break;
    // Taken verbatim: keys of this product hold no XML entities.
    keys.emplace_back(body.substr(start + open.size(), end - start - open.size()));
    at = end + close.size();
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> select_glm_keys(std::vector<std::string> candidates,
                                         const std::optional<std::string>& last_key) {
  if (last_key) {
    std::erase_if(candidates, [&](const std::string& k) { return !(k > *last_key); });
  } else if (candidates.size() > kGlmFirstPollFiles) {
    candidates.erase(candidates.begin(), candidates.end() - kGlmFirstPollFiles);
  }
  // Older new keys beyond the newest ten are passed over for good: the last
  // key moves past them.
  if (candidates.size() > kGlmMostFilesPerPoll)
    candidates.erase(candidates.begin(), candidates.end() - kGlmMostFilesPerPoll);
  return candidates;
}

base::Result<std::vector<std::string>> choose_glm_keys(const base::HttpClient& client,
                                                       std::string_view bucket, GlmTime now,
                                                       const std::optional<std::string>& last_key) {
  auto candidates = list_glm_keys(client, bucket, now);
  if (!candidates) return candidates;
  if (candidates->size() < kGlmFewestCurrentKeys) {
    // Early in the hour: the previous hour's newest files, across midnight and the year.
    auto previous = list_glm_keys(client, bucket, now - std::chrono::hours(1));
    if (!previous) return previous;
    previous->insert(previous->end(), std::make_move_iterator(candidates->begin()),
                     std::make_move_iterator(candidates->end()));
    candidates = std::move(previous);
  }
  return select_glm_keys(std::move(*candidates), last_key);
}

}  // namespace dezova
