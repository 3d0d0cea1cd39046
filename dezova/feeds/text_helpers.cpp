#include "dezova/feeds/text_helpers.hpp"


#include <utility>

#include "base/ascii.hpp"

namespace dezova {
namespace {

constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
    {"MPH", "miles per hour"}, {"KTS", "knots"}, {"KT", "knots"}, {"TSTM", "thunderstorm"},
    {"TSTMS", "thunderstorms"}, {"PDS", "particularly dangerous situation"}, {"NWS", "National Weather Service"},
    {"EMER", "emergency"}, {"SVR", "severe"}, {"TOR", "tornado"}, {"FFW", "flash flood warning"},
    {"CO", "county"}, {"CNTY", "county"}, {"MI", "miles"}, {"NM", "nautical miles"}, {"IN", "inch"},
    {"FT", "feet"}, {"AM", "A M"}, {"PM", "P M"}, {"CDT", "central time"}, {"CST", "central time"},
    {"EDT", "eastern time"}, {"EST", "eastern time"}, {"MDT", "mountain time"}, {"MST", "mountain time"},
    {"PDT", "pacific time"}, {"PST", "pacific time"}, {"N", "north"}, {"S", "south"}, {"E", "east"},
    {"W", "west"}, {"NE", "northeast"}, {"NW", "northwest"}, {"SE", "southeast"}, {"SW", "southwest"},
    {"NNE", "north northeast"}, {"ENE", "east northeast"}, {"ESE", "east southeast"},
    {"SSE", "south southeast"}, {"SSW", "south southwest"}, {"WSW", "west southwest"},
    {"WNW", "west northwest"}, {"NNW", "north northwest"},
};
static_assert(std::size(kAbbreviations) == 43);

bool is_unicode_space(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return len = 2, true;
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return len = 3, true;  // U+1680
  if (c == 0xE2 && at(1) == 0x80 && (at(2) <= 0x8A || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
    return len = 3, true;                                                  // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return len = 3, true;  // U+205F
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return len = 3, true;  // U+3000
  return false;
}

std::string_view trim_unicode(std::string_view s) {
  std::size_t len;
  while (!s.empty() && is_unicode_space(s, 0, len)) s.remove_prefix(len);
  // From the back: try the longest space encodings first.
  for (bool trimmed = true; trimmed && !s.empty();) {
    trimmed = false;
    for (std::size_t k : {3u, 2u, 1u}) {
      if (s.size() >= k && is_unicode_space(s, s.size() - k, len) && len == k) {
        s.remove_suffix(k);
        trimmed = true;
        break;
      }
    }
  }
  return s;
}

}  // namespace

void expand_text_abbreviations(std::string& word, std::string& out) {
  if (word.empty()) return;
  bool capitals = true;
  for (char c : word) capitals = capitals && c >= 'A' && c <= 'Z';
  bool expanded = false;
  if (capitals) {
    for (auto [w, spoken] : kAbbreviations) {
      if (w == word) {
        out += spoken;
        expanded = true;
        break;
      }
    }
  }
  if (!expanded) out += word;
  word.clear();
}

std::string expand_abbreviations_in_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::string word;
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      word.push_back(c);
    } else {
      expand_text_abbreviations(word, out);
      out.push_back(c);
    }
  }
  expand_text_abbreviations(word, out);
  return out;
}

std::optional<std::string> json_http_url_field(const base::json::Value* value, std::string_view name) {
  const auto field = value ? value->string_at(name) : std::nullopt;
  const std::string_view text = trim_unicode(field.value_or(std::string_view()));
  if (text.size() >= 4 && text.starts_with("http")) return std::string(text);
  return std::nullopt;
}

}  // namespace dezova
