#include "app/frame/fonts.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include <imgui.h>

// The glyph lookup of the toolkit's own rasteriser, for the emoji font's
// glyph numbers; its functions are this file's own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>
#pragma GCC diagnostic pop

#include "app/ui/ui_glyphs.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

// The Latin, Greek, punctuation and symbol blocks every atlas carries, and
// the icon font's area: a name's character inside them needs nothing more.
bool fonts_base_covers(char32_t c) {
  return (c >= 0x20 && c <= 0x24F) || (c >= 0x370 && c <= 0x3FF) || (c >= 0x2000 && c <= 0x2BFF) ||
         (c >= kIconFirst && c <= kIconLast);
}

// Glyph ranges live as long as the process: the atlas reads them at its
// build, which may come after the call that installed them. Equal ranges
// are kept once.
const ImWchar* fonts_kept_ranges(std::vector<ImWchar> ranges) {
  static std::mutex lock;
  static std::deque<std::vector<ImWchar>> kept;
  const std::lock_guard hold(lock);
  for (const auto& r : kept)
    if (r == ranges) return r.data();
  return kept.emplace_back(std::move(ranges)).data();
}

// One range pair per run of consecutive code points, closed by a zero.
const ImWchar* fonts_ranges_of(const std::vector<char32_t>& sorted) {
  std::vector<ImWchar> out;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    out.push_back(static_cast<ImWchar>(sorted[i]));
    out.push_back(static_cast<ImWchar>(sorted[j]));
    i = j + 1;
  }
  out.push_back(0);
  return fonts_kept_ranges(std::move(out));
}

void fonts_put16(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<unsigned char>(v >> 8);
  out[at + 1] = static_cast<unsigned char>(v);
}
void fonts_put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
  fonts_put16(out, at, v >> 16);
  fonts_put16(out, at + 2, v & 0xFFFF);
}

// The toolkit sizes a font by its ascent to descent. The CJK faces take far
// more room above and below their em than Inter, and at Inter's size their
// characters came out a sixth smaller than its letters: this is the size at
// which `other`'s em square matches Inter's at `size_px`.
float fonts_em_matched(std::span<const unsigned char> text, std::span<const unsigned char> other, int face,
                       float size_px) {
  if (text.empty() || other.empty()) return size_px;
  stbtt_fontinfo a, b;
  const int b_offset = stbtt_GetFontOffsetForIndex(other.data(), face);
  if (b_offset < 0 || !stbtt_InitFont(&a, text.data(), 0) || !stbtt_InitFont(&b, other.data(), b_offset))
    return size_px;
  // Pixels per em at that size: the toolkit's scale times the units per em.
  const float em = stbtt_ScaleForPixelHeight(&a, size_px) / stbtt_ScaleForMappingEmToPixels(&a, 1);
  const float per_pixel_height = stbtt_ScaleForPixelHeight(&b, 1) / stbtt_ScaleForMappingEmToPixels(&b, 1);
  return per_pixel_height > 0 ? em / per_pixel_height : size_px;
}

}  // namespace

std::vector<unsigned char> font_with_slots(std::span<const unsigned char> font,
                                           std::span<const std::pair<char32_t, char32_t>> slots) {
  if (font.size() < 12 || slots.empty()) return {};
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, font.data(), 0)) return {};
  // Slot -> the font's glyph for the wide code point, in slot order.
  std::vector<std::pair<char32_t, std::uint32_t>> groups;
  for (const auto& [wide, slot] : slots)
    if (const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(wide)); glyph > 0)
      groups.emplace_back(slot, static_cast<std::uint32_t>(glyph));
  if (groups.empty()) return {};
  std::ranges::sort(groups);
  const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
  if (font.size() < 12 + 16 * tables) return {};
  std::size_t record = 0;
  for (std::size_t t = 0; t < tables; ++t)
    if (std::memcmp(font.data() + 12 + 16 * t, "cmap", 4) == 0) record = 12 + 16 * t;
  if (record == 0) return {};
  // The font as it is, its character map replaced by one of the slots
  // alone (Windows, full Unicode, format 12), appended at its end.
  std::vector<unsigned char> out(font.begin(), font.end());
  out.resize((out.size() + 3) & ~std::size_t{3});
  const std::size_t at = out.size(), sub = 12, length = 16 + 12 * groups.size();
  out.resize(at + sub + length);
  fonts_put16(out, at, 0);
  fonts_put16(out, at + 2, 1);
  fonts_put16(out, at + 4, 3);
  fonts_put16(out, at + 6, 10);
  fonts_put32(out, at + 8, sub);
  fonts_put16(out, at + sub, 12);
  fonts_put16(out, at + sub + 2, 0);
  fonts_put32(out, at + sub + 4, static_cast<std::uint32_t>(length));
  fonts_put32(out, at + sub + 8, 0);
  fonts_put32(out, at + sub + 12, static_cast<std::uint32_t>(groups.size()));
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::size_t o = at + sub + 16 + 12 * g;
    fonts_put32(out, o, groups[g].first);
    fonts_put32(out, o + 4, groups[g].first);
    fonts_put32(out, o + 8, groups[g].second);
  }
  fonts_put32(out, record + 8, static_cast<std::uint32_t>(at));
  fonts_put32(out, record + 12, static_cast<std::uint32_t>(sub + length));
  return out;
}

UiFontExtras ui_font_extras(std::span<const std::string> texts) {
  UiFontExtras out;
  for (const std::string& text : texts) {
    for (std::size_t i = 0; i < text.size();) {
      const base::Utf8Step step = base::utf8_step(text, i);
      i += std::max<std::size_t>(step.length, 1);
      const char32_t c = step.code_point;
      if (!step.valid || c < 0x80 || fonts_base_covers(c) || c == 0xFE0E || c == 0xFE0F || c == 0x200D) continue;
      if (c > 0xFFFF && glyph_stand_in(c)) continue;  // drawn from the icon font
      out.code_points.push_back(c);
    }
  }
  std::ranges::sort(out.code_points);
  const auto [first, last] = std::ranges::unique(out.code_points);
  out.code_points.erase(first, last);
  return out;
}

std::span<const unsigned char> font_cjk() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> b;
    std::ifstream in(kCjkFontPath, std::ios::binary);
    if (in) b.assign(std::istreambuf_iterator<char>(in), {});
    if (b.empty()) base::log_warn("gustline::app", "no CJK font at {}: such names draw as \"?\"", kCjkFontPath);
    return b;
  }();
  return bytes;
}

bool install_ui_fonts(ImFontAtlas& atlas, float size_px, const UiFontExtras& extras) {
  atlas.Clear();
  bool any = false;
  ImFontConfig base;
  // The bytes live in the executable's read-only data: the atlas must not
  // try to free them.
  base.FontDataOwnedByAtlas = false;
  // Latin with its extensions, Greek (µ, Δ) and the punctuation, arrow and
  // symbol blocks the labels use (—, …, →, ⚠); the atlas only holds the
  // glyphs a font has, so wide blocks cost nothing where the font is sparse.
  static const ImWchar text_ranges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x2000, 0x2BFF, 0};
  static const ImWchar symbol_ranges[] = {0x2000, 0x2BFF, 0};
  base.GlyphRanges = text_ranges;
  const auto inter = font_inter();
  if (!inter.empty() && atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(inter.data()),
                                                   static_cast<int>(inter.size()), size_px, &base)) {
    any = true;
  } else {
    base::log_warn("gustline::app", "the Inter font is missing; using the built-in UI font");
    ImFontConfig fallback;
    fallback.SizePixels = size_px;
    atlas.AddFontDefault(&fallback);
  }
  // The characters of the names outside those blocks (Cyrillic, Han, kana,
  // Hangul, a BMP emoji): each merged font below fills those it has and the
  // ones before it lacked, so the atlas grows by the names' own characters.
  std::vector<char32_t> narrow, wide;
  for (const char32_t c : extras.code_points) (c <= 0xFFFF ? narrow : wide).push_back(c);
  const ImWchar* name_ranges = narrow.empty() ? nullptr : fonts_ranges_of(narrow);
  const auto merge_names = [&](std::span<const unsigned char> font, int face, float size = 0) {
    if (!name_ranges || font.empty()) return;
    if (size <= 0) size = size_px;
    ImFontConfig merge;
    merge.FontDataOwnedByAtlas = false;
    merge.MergeMode = true;
    merge.FontNo = face;
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(font.data()), static_cast<int>(font.size()), size,
                               &merge, name_ranges);
  };
  // Merging keeps glyphs the text font already has: DejaVu only fills the
  // symbols Inter lacks, so they draw instead of "?".
  const auto symbols = font_dejavu();
  if (!symbols.empty()) {
    ImFontConfig merge;
    merge.FontDataOwnedByAtlas = false;
    merge.MergeMode = true;
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(symbols.data()), static_cast<int>(symbols.size()),
                               size_px, &merge, symbol_ranges);
  }
  merge_names(symbols, 0);
  // The position indicator of Follow (⌖), the media-control signs (⏮ ⏹ ⏱),
  // the circled i of the info links (ⓘ) and the heavy plus are in neither
  // font above; Symbola has them. Only those few blocks are taken from it,
  // so the atlas does not grow by the thousands of symbols it also carries.
  const auto last_resort = font_symbola();
  if (!last_resort.empty()) {
    static const ImWchar last_resort_ranges[] = {0x2316, 0x2316, 0x23E9, 0x23FA, 0x24D8, 0x24D8, 0x2795, 0x2797, 0};
    ImFontConfig merge;
    merge.FontDataOwnedByAtlas = false;
    merge.MergeMode = true;
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(last_resort.data()),
                               static_cast<int>(last_resort.size()), size_px, &merge, last_resort_ranges);
  }
  merge_names(last_resort, 0);
  // Han, kana and Hangul from the CJK collection's Simplified Chinese face,
  // read from disk only when a name needs it.
  const bool needs_cjk = std::ranges::any_of(narrow, [](char32_t c) { return c >= 0x2E80; });
  if (needs_cjk) merge_names(font_cjk(), kCjkFontFace, fonts_em_matched(inter, font_cjk(), kCjkFontFace, size_px));
  // Emoji past U+FFFF: the toolkit's characters are 16-bit, so each is drawn
  // from a copy of Symbola whose character map puts its glyph at the
  // code point's slot, which the drawable text hands over instead.
  if (!wide.empty() && !last_resort.empty()) {
    std::vector<std::pair<char32_t, char32_t>> slots;
    std::vector<char32_t> slot_points;
    for (const char32_t c : wide)
      if (const auto slot = take_wide_glyph_slot(c)) {
        slots.emplace_back(c, *slot);
        slot_points.push_back(*slot);
      }
    std::ranges::sort(slot_points);
    const std::vector<unsigned char> mapped = font_with_slots(last_resort, slots);
    if (!mapped.empty()) {
      // The atlas owns and frees this copy.
      void* owned = IM_ALLOC(mapped.size());
      std::memcpy(owned, mapped.data(), mapped.size());
      ImFontConfig merge;
      merge.FontDataOwnedByAtlas = true;
      merge.MergeMode = true;
      atlas.AddFontFromMemoryTTF(owned, static_cast<int>(mapped.size()), size_px, &merge,
                                 fonts_ranges_of(slot_points));
    }
  }
  const auto icons = font_phosphor();
  if (!icons.empty()) {
    static const ImWchar ranges[] = {static_cast<ImWchar>(kIconFirst), static_cast<ImWchar>(kIconLast), 0};
    ImFontConfig merge;
    merge.FontDataOwnedByAtlas = false;
    merge.MergeMode = true;
    merge.GlyphMinAdvanceX = size_px;
    if (atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(icons.data()), static_cast<int>(icons.size()),
                                   size_px, &merge, ranges))
      any = true;
  } else {
    base::log_warn("gustline::app", "the icon font is missing; icons are not shown");
  }
  return any;
}

}  // namespace gustline
