// The UI atlas holds a glyph for every symbol the labels use, so none of
// them draws as ImGui's "?" fallback.

#include <gtest/gtest.h>

#include <cstdlib>

#include <imgui.h>

#include "app/frame/fonts.hpp"

namespace gustline {
namespace {

TEST(UiFonts, LabelSymbolsAndIconsHaveGlyphs) {
  if (font_inter().empty() || font_dejavu().empty() || font_symbola().empty()) {
    if (std::getenv("CI")) FAIL() << "the build embedded no Inter, DejaVu or Symbola font";
    GTEST_SKIP() << "the build embedded no Inter, DejaVu or Symbola font";
  }
  ImFontAtlas atlas;
  ASSERT_TRUE(install_ui_fonts(atlas, kUiFontPixels));
  ASSERT_TRUE(atlas.Build());
  const ImFont* font = atlas.Fonts[0];
  // From Inter (Latin, Greek, punctuation), from DejaVu (the symbols Inter
  // lacks) and from Symbola (media controls, the heavy plus): each is one a
  // label of the window draws.
  for (const char32_t c : {U'é', U'µ', U'Δ', U'°', U'—', U'…', U'→', U'−', U'⚠', U'▸', U'◉', U'⟲', U'✖', U'⚡',
                           U'✕', U'◈', U'⏮', U'⏹', U'⏱', U'➕'}) {
    EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << "U+" << std::hex
                                                                            << static_cast<unsigned>(c);
  }
  // Inter's own dash, not DejaVu's: merging must not replace a glyph.
  ImFontAtlas inter_only;
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  static const ImWchar dash[] = {0x2014, 0x2014, 0};
  inter_only.AddFontFromMemoryTTF(const_cast<unsigned char*>(font_inter().data()),
                                  static_cast<int>(font_inter().size()), kUiFontPixels, &config, dash);
  ASSERT_TRUE(inter_only.Build());
  EXPECT_FLOAT_EQ(font->FindGlyphNoFallback(0x2014)->AdvanceX,
                  inter_only.Fonts[0]->FindGlyphNoFallback(0x2014)->AdvanceX);
  if (!font_phosphor().empty()) {
    EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(kIconFirst)), nullptr) << "an icon glyph";
  }
}

}  // namespace
}  // namespace gustline
