#include "app/ui/ui_glyphs.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <utility>

#include <imgui.h>

#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

// Pictographs of the labels and the icon font's glyph of the same meaning.
// Sorted by code point.
constexpr std::array<std::pair<char32_t, char32_t>, 12> kGlyphStandIns{{
    {0x1F327, 0xE1B4},  // 🌧 cloud with rain: cloud-rain
    {0x1F465, 0xE4D6},  // 👥 people: users
    {0x1F4BE, 0xE248},  // 💾 floppy disk: floppy-disk
    {0x1F4CD, 0xE316},  // 📍 pin: map-pin
    {0x1F4E1, 0xE0F2},  // 📡 dish: broadcast
    {0x1F4F9, 0xE4DA},  // 📹 video camera: video-camera
    {0x1F50A, 0xE44A},  // 🔊 speaker: speaker-high
    {0x1F50D, 0xE30C},  // 🔍 magnifier: magnifying-glass
    {0x1F512, 0xE2FA},  // 🔒 lock: lock
    {0x1F516, 0xE0EA},  // 🔖 bookmark: bookmark-simple
    {0x1F5D1, 0xE4A6},  // 🗑 waste basket: trash
    {0x1F6F0, 0xE652},  // 🛰 satellite: planet
}};

bool glyph_dropped(char32_t c) { return c == 0xFE0E || c == 0xFE0F || c == 0x200D; }

// One UTF-8 sequence from `text` at `i`; an ill-formed byte reads as itself
// (Latin-1) so nothing of the label is lost on the way.
char32_t glyph_next(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i]);
  const std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return b;
  }
  char32_t c = b & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += extra + 1;
  return c;
}

bool glyph_needs_change(std::string_view text) {
  // Every sequence that needs a stand-in or is left out begins with 0xF0..0xF4
  // (past U+FFFF) or 0xE2 0x80 0x8D / 0xEF 0xB8 0x8E..0x8F (joiner, selectors).
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xF0) return true;
    if ((b == 0xE2 || b == 0xEF) && i + 2 < text.size()) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
      if (b == 0xE2 && b1 == 0x80 && b2 == 0x8D) return true;
      if (b == 0xEF && b1 == 0xB8 && (b2 == 0x8E || b2 == 0x8F)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<char32_t> glyph_stand_in(char32_t c) {
  const auto* at = std::lower_bound(kGlyphStandIns.begin(), kGlyphStandIns.end(), c,
                                    [](const auto& entry, char32_t key) { return entry.first < key; });
  if (at == kGlyphStandIns.end() || at->first != c) return std::nullopt;
  return at->second;
}

namespace {

struct WideGlyphSlots {
  std::mutex lock;
  std::map<char32_t, char32_t> slots;
};
WideGlyphSlots& wide_glyph_slots() {
  static WideGlyphSlots table;
  return table;
}

}  // namespace

std::optional<char32_t> wide_glyph_slot(char32_t c) {
  WideGlyphSlots& table = wide_glyph_slots();
  const std::lock_guard hold(table.lock);
  const auto it = table.slots.find(c);
  if (it == table.slots.end()) return std::nullopt;
  return it->second;
}

std::optional<char32_t> take_wide_glyph_slot(char32_t c) {
  if (c <= 0xFFFF || c > 0x10FFFF) return std::nullopt;
  WideGlyphSlots& table = wide_glyph_slots();
  const std::lock_guard hold(table.lock);
  if (const auto it = table.slots.find(c); it != table.slots.end()) return it->second;
  const char32_t next = kWideGlyphFirst + static_cast<char32_t>(table.slots.size());
  if (next > kWideGlyphLast) return std::nullopt;
  table.slots.emplace(c, next);
  return next;
}

bool drawable_as_is(std::string_view utf8) { return !glyph_needs_change(utf8); }

namespace {

// A slot stays given after the name that asked for it is gone and the atlas
// was built again without it: such an emoji is left out, not drawn as "?".
bool wide_glyph_in_atlas(char32_t slot) {
  if (!ImGui::GetCurrentContext()) return true;
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  if (!atlas || !atlas->IsBuilt() || atlas->Fonts.empty()) return true;
  return atlas->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(slot)) != nullptr;
}

}  // namespace

std::string drawable_text(std::string_view utf8) {
  if (!glyph_needs_change(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t c = glyph_next(utf8, i);
    if (glyph_dropped(c)) continue;
    if (c > 0xFFFF) {
      if (const auto stand_in = glyph_stand_in(c))
        append_utf8(*stand_in, out);
      else if (const auto slot = wide_glyph_slot(c); slot && wide_glyph_in_atlas(*slot))
        append_utf8(*slot, out);
      continue;
    }
    out.append(utf8.substr(start, i - start));
  }
  // A pictograph dropped at the head leaves the space that followed it.
  if (!out.empty() && out.front() == ' ' && !utf8.empty() && utf8.front() != ' ') out.erase(0, 1);
  return out;
}

const char* drawable_label(const char* label, std::string& scratch) {
  if (!label || !glyph_needs_change(label)) return label;
  scratch = drawable_text(label);
  return scratch.c_str();
}

}  // namespace gustline
