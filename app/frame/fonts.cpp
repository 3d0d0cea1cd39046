#include "app/frame/fonts.hpp"

#include <imgui.h>

#include "base/log.hpp"

namespace gustline {

bool install_ui_fonts(ImFontAtlas& atlas, float size_px) {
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
