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
  if (!inter.empty() && atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(inter.data()),
                                                   static_cast<int>(inter.size()), size_px, &base)) {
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
