/*
 * Turns a version tag into three numbers and a release listing into a status. run_release_check
 * sends the request and hands the body to release_status_of_listing, which reads the published
 * tags and then our own version with parse_release_version, so both sides are compared under the
 * same rules. Nothing is kept between calls, and a failure comes back as a status or an empty
 * optional.
 */
#include "app/tasks/release_check.hpp"

#include <charconv>

#include "base/json_value.hpp"

namespace gustline {
namespace {

// The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return,
// whatever the locale.
bool release_check_is_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::optional<std::uint64_t> read_component(std::string_view piece) {
  // The cut is made per piece: "3-rc" gives 3, while "-rc" leaves nothing and reads as none.
  piece = piece.substr(0, piece.find('-'));
  // from_chars accepts no plus sign, so one is taken off first.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
  // Left-over characters, as in "4x", make the piece unreadable, and so does a number beyond 64
  // bits.
  if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return v;
}

// A member that is the boolean true; any other value, or none, is not.
bool is_true(const base::json::Value& object, std::string_view key) {
  const auto* v = object.find(key);
  const bool* b = v ? v->as_bool() : nullptr;
  return b && *b;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  while (!text.empty() && release_check_is_space(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && release_check_is_space(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::uint64_t parts[3];
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    // Only the third piece may lack a dot after it: "1.2" stops here at i = 1, while "1.2.3-rc.1"
    // gives 1, 2 and "3-rc" and the final 1 is never read.
    if (dot == std::string_view::npos && i < 2) return std::nullopt;
    const auto v = read_component(text.substr(0, dot));
    if (!v) return std::nullopt;
    parts[i] = *v;
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  return ReleaseVersion{parts[0], parts[1], parts[2]};
}

ReleaseStatus release_status_of_listing(std::string_view body, std::string_view own_version) {
  const auto doc = base::json::parse_document(body);
  const auto* list = doc ? doc->as_array() : nullptr;
  if (!list) return release_status::NoRelease{};
  // Points into doc, which has to stay alive until the return below copies the tag.
  const std::string* newest_tag = nullptr;
  ReleaseVersion newest{};
  for (const auto& entry : *list) {
    if (!entry.as_object() || is_true(entry, "draft") || is_true(entry, "prerelease")) continue;
    const auto* tag_value = entry.find("tag_name");
    const std::string* tag = tag_value ? tag_value->as_string() : nullptr;
    if (!tag) continue;
    const auto v = parse_release_version(*tag);
    if (!v) continue;
    // Equal versions: the greater tag text; equal keys: the later entry.
    if (!newest_tag || std::tie(*v, *tag) >= std::tie(newest, *newest_tag)) {
      newest = *v;
      newest_tag = tag;
    }
  }
  if (!newest_tag) return release_status::NoRelease{};
  const auto own = parse_release_version(own_version);
  // Checked after the listing, so an unreadable own version still gives NoRelease when nothing is
  // published.
  if (!own) return release_status::Failed{};
  // Numbers are compared, not text: 1.10.0 is newer than 1.9.0.
  if (newest > *own) return release_status::Newer{*newest_tag};
  return release_status::UpToDate{};
}

ReleaseStatus run_release_check(const base::HttpClient& client, std::string_view own_version,
                                std::string_view list_url) {
  base::HttpRequest request;
  request.url = std::string(list_url);
  request.query = {{"per_page", "30"}};
  request.headers = {{"User-Agent", "gustline"}};
  const auto response = client.send(request);
  // Any other status goes on to the parser, where a body that is not an array ends as NoRelease.
  if (!response || (response->status >= 400 && response->status <= 599)) return release_status::Failed{};
  return release_status_of_listing(response->body, own_version);
}

}  // namespace gustline
