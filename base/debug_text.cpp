/*
 * Turns arbitrary bytes into a double-quoted, printable text by walking them one UTF-8 step at a
 * time. Each step is written as a named escape, a replacement character, a numeric escape or its
 * original bytes, tried in that order.
 */
#include "base/debug_text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include <fmt/core.h>

#include "base/utf8.hpp"

namespace base {
namespace {

// Code points the quoted form shows as \u{...}: controls, format characters,
// combining marks and private or non-characters.
bool needs_escape(char32_t c) {
  struct Range {
    char32_t lo, hi;
  };
  static constexpr Range ranges[] = {
      {0x0000, 0x001F},    {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0483, 0x0489},
      {0x0591, 0x05BD},    {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
      {0x0600, 0x0605},    {0x0610, 0x061A}, {0x061C, 0x061C}, {0x064B, 0x065F}, {0x0670, 0x0670},
      {0x06D6, 0x06DD},    {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903},
      {0x093A, 0x093C},    {0x093E, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x1AB0, 0x1AFF},
      {0x1DC0, 0x1DFF},    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF},
      {0x302A, 0x302F},    {0x3099, 0x309A}, {0xD800, 0xDFFF}, {0xE000, 0xF8FF}, {0xFE00, 0xFE0F},
      {0xFE20, 0xFE2F},    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE0FFF},
      {0xF0000, 0x10FFFF},
  };
  // Both ends of a range are inclusive, so a single code point is listed with lo equal to hi.
  for (const auto& r : ranges)
    if (c >= r.lo && c <= r.hi) return true;
  return false;
}

// The characters written by name rather than by number.
constexpr std::pair<char32_t, std::string_view> kNamedEscapes[] = {
    {U'"', "\\\""}, {U'\\', "\\\\"}, {U'\0', "\\0"}, {U'\t', "\\t"}, {U'\r', "\\r"}, {U'\n', "\\n"},
};

}  // namespace

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  // Room for the text and its two quotes; escapes can make the result longer, and the string then
  // grows.
  out.reserve(s.size() + 2);
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Step step = utf8_step(s, i);
    const auto named = std::find_if(std::begin(kNamedEscapes), std::end(kNamedEscapes),
                                    [&](const auto& e) { return step.valid && e.first == step.code_point; });
    if (named != std::end(kNamedEscapes))
      out += named->second;
    else if (!step.valid)
      out += kReplacementCharacter;
    else if (needs_escape(step.code_point))
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(step.code_point));
    else
      out.append(s, i, step.length);
    // Ill-formed steps advance here too, so the loop relies on utf8_step giving a nonzero length
    // for them.
    i += step.length;
  }
  out += '"';
  return out;
}

}  // namespace base
