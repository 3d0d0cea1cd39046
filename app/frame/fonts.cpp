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
  const auto inter = font_inter();
  // Latin, and the punctuation, arrows, operators and shapes the UI texts
  // use ("—", "…", "≈", "◀", "▶", "⟳"); the toolkit's default is Latin only.
  static const ImWchar text_ranges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF,
                                        0x2500, 0x25FF, 0x2700, 0x27BF, 0x27F0, 0x27FF, 0};
  if (!inter.empty() && atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(inter.data()),
                                                   static_cast<int>(inter.size()), size_px, &base, text_ranges)) {
    any = true;
  } else {
    base::log_warn("gustline::app", "the Inter font is missing; using the built-in UI font");
    ImFontConfig fallback;
    fallback.SizePixels = size_px;
    atlas.AddFontDefault(&fallback);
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
