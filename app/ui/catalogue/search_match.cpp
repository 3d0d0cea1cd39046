/*
 * Finds text whatever its case, in two ways: label_matches_search_query accepts the query's
 * letters scattered in order and scores the gaps, while words_begin_words wants each query word to
 * begin some word of the text. Both pass their arguments through lowercase_scalars, so they
 * compare whole code points and not bytes. uppercase_text is a separate path that gives back
 * UTF-8.
 */
#include "app/ui/catalogue/search_match.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

// Case pairs of the scripts the catalogue, place names and key names use:
// Latin (basic, Latin-1, Extended-A), Greek and Cyrillic.
void search_lower_into(char32_t c, std::vector<char32_t>& out) {
  if (c >= U'A' && c <= U'Z') return out.push_back(c + 32);
  if (c < 0x80) return out.push_back(c);
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return out.push_back(c + 32);
  if (c == 0x130) {  // capital I with dot: i and a combining dot
    out.push_back(U'i');
    return out.push_back(0x307);
  }
  // In these runs the capital has the even code point: 0x100 becomes 0x101, and 0x101 stays. The
  // next test covers runs with the capital on the odd one, where 0x139 becomes 0x13A.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return out.push_back(c % 2 == 0 ? c + 1 : c);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return out.push_back(c % 2 == 1 ? c + 1 : c);
  if (c == 0x178) return out.push_back(0xFF);
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return out.push_back(c + 32);
  if (c == 0x386) return out.push_back(0x3AC);
  if (c >= 0x388 && c <= 0x38A) return out.push_back(c + 37);
  if (c == 0x38C) return out.push_back(0x3CC);
  if (c == 0x38E || c == 0x38F) return out.push_back(c + 63);
  if (c >= 0x410 && c <= 0x42F) return out.push_back(c + 32);
  if (c >= 0x400 && c <= 0x40F) return out.push_back(c + 80);
  out.push_back(c);
}

void search_upper_into(char32_t c, std::u32string& out) {
  if (c >= U'a' && c <= U'z') return out.push_back(c - 32);
  if (c < 0x80) return out.push_back(c);
  // Sharp s becomes two letters, which is why these helpers append to a list instead of returning
  // one character.
  if (c == 0xDF) {
    out.append(U"SS");
    return;
  }
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return out.push_back(c - 32);
  if (c == 0xFF) return out.push_back(0x178);
  if (c == 0x131) return out.push_back(U'I');
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return out.push_back(c % 2 == 1 ? c - 1 : c);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return out.push_back(c % 2 == 0 ? c - 1 : c);
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return out.push_back(c - 32);
  // Final sigma shares its capital with the ordinary one; subtracting 32 would give 0x3A2, which
  // is no letter.
  if (c == 0x3C2) return out.push_back(0x3A3);
  if (c >= 0x430 && c <= 0x44F) return out.push_back(c - 32);
  if (c >= 0x450 && c <= 0x45F) return out.push_back(c - 80);
  out.push_back(c);
}

}  // namespace

std::vector<char32_t> lowercase_scalars(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = base::utf8_step(text, pos);
    search_lower_into(step.code_point, out);
    // A step of length zero still moves on by one byte, or the loop would never end.
    pos += step.length ? step.length : 1;
  }
  return out;
}

std::string uppercase_text(std::string_view text) {
  std::u32string scalars;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = base::utf8_step(text, pos);
    search_upper_into(step.code_point, scalars);
    pos += step.length ? step.length : 1;
  }
  std::string out;
  out.reserve(text.size());
  for (char32_t c : scalars) append_utf8(c, out);
  return out;
}

SearchMatch label_matches_search_query(std::string_view query, std::string_view label) {
  if (query.empty()) return {true, 0};
  const std::vector<char32_t> haystack = lowercase_scalars(label);
  const std::vector<char32_t> needle = lowercase_scalars(query);
  SearchMatch out{true, 0};
  std::size_t p = 0;
  for (char32_t c : needle) {
    if (c == U' ') continue;
    std::size_t k = p;
    while (k < haystack.size() && haystack[k] != c) ++k;
    if (k >= haystack.size()) return {false, 0};
    // Counts the characters skipped since the last match. For "rr" in "Rain rate" the first r is
    // at 0 and the second at 5 with p at 1, so the score is 4.
    out.score += k - p;
    p = k + 1;
  }
  return out;
}

namespace {

bool search_word_scalar(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c >= 0x80;
}

std::vector<std::u32string> search_words(std::string_view text, bool split_at_spaces_only) {
  std::vector<std::u32string> out(1);
  for (char32_t c : lowercase_scalars(text)) {
    const bool part = split_at_spaces_only ? c != U' ' : search_word_scalar(c);
    if (part)
      out.back().push_back(c);
    else if (!out.back().empty())
      out.emplace_back();
  }
  // The last element is the word still being filled, so it is empty when the text is empty or ends
  // in a separator.
  if (out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

bool words_begin_words(std::string_view query, std::string_view text) {
  // The query splits only at spaces but the text at ASCII punctuation too, so "gps" finds
  // "(gpsd)". A query of spaces alone has no words and matches nothing here.
  const auto wanted = search_words(query, true);
  if (wanted.empty()) return false;
  const auto words = search_words(text, false);
  for (const auto& w : wanted)
    if (std::none_of(words.begin(), words.end(), [&](const std::u32string& t) { return t.starts_with(w); }))
      return false;
  return true;
}

}  // namespace gustline
