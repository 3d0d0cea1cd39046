/*
 * Screens raw reply bodies for HTML and reads non-negative integers from parsed JSON.
 */
#include "dezova/feeds/reply_checks.hpp"

#include <limits>

#include <fmt/core.h>

namespace dezova {

bool looks_like_html_page(std::string_view body) {
  const auto at = body.find_first_not_of(" \t\r\n\f\v");
  // An empty or blank body is no page, and has no byte to index below.
  if (at == std::string_view::npos) return false;
  // A byte-order mark before the tag is still a page.
  if (body.substr(at).starts_with("\xEF\xBB\xBF<")) return true;
  return body[at] == '<';
}

base::Status refuse_html_page(std::string_view body, std::string_view what) {
  if (looks_like_html_page(body))
    return base::fail(fmt::format("{} answered with an HTML page instead of data", what));
  return {};
}

std::optional<std::uint64_t> json_uint64(const base::json::Value* value) {
  // A null pointer, as from a failed member lookup, gives nothing.
  const base::json::Number* n = value ? value->as_number() : nullptr;
  if (!n || n->kind != base::json::Number::Kind::U64) return std::nullopt;
  return n->u;
}

}  // namespace dezova
