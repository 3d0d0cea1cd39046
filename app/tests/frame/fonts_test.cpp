// The UI atlas holds a glyph for every symbol the labels use, so none of
// them draws as ImGui's "?" fallback.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/frame/fonts.hpp"
#include "app/ui/map_pane/shape_paint.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_glyphs.hpp"
#include "app/ui/ui_text.hpp"
#include "test-support/data.hpp"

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

// The string literals of one C++ source as bytes, escapes resolved;
// comments and character literals are skipped.
std::vector<std::string> fonts_test_literals(const std::string& src) {
  std::vector<std::string> out;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0;
  while (i < src.size()) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (src.compare(i, 2, "/*") == 0) {
      i = src.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
      continue;
    }
    if (src[i] == '\'') {
      for (++i; i < src.size() && src[i] != '\''; i += src[i] == '\\' ? 2 : 1) {
      }
      ++i;
      continue;
    }
    if (src[i] != '"') {
      ++i;
      continue;
    }
    if (i > 0 && src[i - 1] == 'R') {
      const std::size_t open = src.find('(', i);
      const std::string close = ")" + src.substr(i + 1, open - i - 1) + "\"";
      const std::size_t end = src.find(close, open);
      out.push_back(src.substr(open + 1, end - open - 1));
      i = end + close.size();
      continue;
    }
    std::string lit;
    for (++i; i < src.size() && src[i] != '"';) {
      if (src[i] != '\\') {
        lit.push_back(src[i++]);
        continue;
      }
      const char e = src[i + 1];
      if (e == 'x') {
        std::size_t j = i + 2;
        while (j < src.size() && hex(src[j])) ++j;
        lit.push_back(static_cast<char>(std::stoul(src.substr(i + 2, j - i - 2), nullptr, 16) & 0xFF));
        i = j;
      } else if (e == 'u' || e == 'U') {
        const std::size_t n = e == 'u' ? 4 : 8;
        append_utf8(static_cast<char32_t>(std::stoul(src.substr(i + 2, n), nullptr, 16)), lit);
        i += 2 + n;
      } else {
        lit.push_back(e);
        i += 2;
      }
    }
    ++i;
    out.push_back(std::move(lit));
  }
  return out;
}

// Every code point of `utf8` at or above U+0080.
std::vector<char32_t> fonts_test_code_points(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = b & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (c >= 0x80) out.push_back(c);
    i += extra + 1;
  }
  return out;
}

TEST(UiFonts, EveryLiteralTheWindowDrawsHasAGlyph) {
  if (font_inter().empty() || font_dejavu().empty() || font_symbola().empty() || font_phosphor().empty()) {
    if (std::getenv("CI")) FAIL() << "the build embedded no Inter, DejaVu, Symbola or icon font";
    GTEST_SKIP() << "the build embedded no Inter, DejaVu, Symbola or icon font";
  }
  ImFontAtlas atlas;
  ASSERT_TRUE(install_ui_fonts(atlas, kUiFontPixels));
  ASSERT_TRUE(atlas.Build());
  const ImFont* font = atlas.Fonts[0];
  // Code point -> the first file that draws it, for every glyph no font of
  // the atlas carries (pictographs past U+FFFF through their stand-in).
  std::map<char32_t, std::string> missing;
  std::size_t files = 0;
  for (const char* folder : {"app/ui", "app/frame", "app/pane"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test_support::source_dir() / folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
      ++files;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      for (const auto& lit : fonts_test_literals(text.str())) {
        for (const char32_t c : fonts_test_code_points(drawable_text(lit))) {
          if (c > 0xFFFF || font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr)
            missing.emplace(c, entry.path().lexically_relative(test_support::source_dir()).string());
        }
      }
    }
  }
  EXPECT_GT(files, 100u) << "the window's sources were not found";
  for (const auto& [c, file] : missing)
    ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << " in " << file
                  << " has no glyph in the UI fonts";
}

TEST(UiFonts, PictographsTakeTheirIconStandIn) {
  struct Case {
    std::string label, shown;
  };
  const Case cases[] = {
      {"\U0001F4CD Mark", "\uE316 Mark"},                   // a stand-in keeps the words
      {"\U0001F4E1 GPS connected", "\uE0F2 GPS connected"},
      {"\U0001F5D1\uFE0F##rule_delete3", "\uE4A6##rule_delete3"},  // the selector goes, the id stays
      {"\U0001F9EA test", "test"},                            // no stand-in: left out with its space
      {"Follow \u2316", "Follow \u2316"},                     // BMP symbols pass as they are
      {"plain", "plain"},
      {"\xF0\x9F", "\xF0\x9F"},                                // a cut sequence is kept byte for byte
  };
  for (const auto& c : cases) EXPECT_EQ(drawable_text(c.label), c.shown) << c.label;
  std::string scratch;
  const char* plain = "REF";
  EXPECT_EQ(drawable_label(plain, scratch), plain) << "a label without pictographs is not copied";
}

// The characters a marker name brings beyond the atlas's own blocks, each
// once: Han and kana, a Hangul syllable, Cyrillic and an emoji past U+FFFF;
// not the Latin, the punctuation, the emoji presentation selector, nor a
// pictograph the icon font stands in for.
TEST(UiFonts, TheExtrasAreTheNamesOwnCharacters) {
  const std::vector<std::string> names{"台北 雷暴", "Home \U0001F32A\uFE0F", "Café — 台風", "서울", "Дом",
                                       "\U0001F4CD pin", "plain", "\xF0\x9F"};
  const auto extras = ui_font_extras(names);
  const std::vector<char32_t> want{U'Д', U'м', U'о', U'北', U'台', U'暴', U'雷', U'風', U'서', U'울', U'\U0001F32A'};
  std::vector<char32_t> sorted = want;
  std::ranges::sort(sorted);
  EXPECT_EQ(extras.code_points, sorted);
  EXPECT_TRUE(ui_font_extras(std::vector<std::string>{"plain", "Café — ⚠"}).code_points.empty());
}

// An atlas built for names in Chinese, Korean and with an emoji holds their
// glyphs (the emoji at its slot, where the drawable name puts it), grows by
// those glyphs alone, and an atlas built without them has none of them.
TEST(UiFonts, MarkerNamesInCjkAndWithAnEmojiHaveGlyphs) {
  if (font_inter().empty() || font_symbola().empty()) {
    if (std::getenv("CI")) FAIL() << "the build embedded no Inter or Symbola font";
    GTEST_SKIP() << "the build embedded no Inter or Symbola font";
  }
  if (font_cjk().empty()) {
    if (std::getenv("CI")) FAIL() << "no CJK font at " << kCjkFontPath << " (fonts-noto-cjk)";
    GTEST_SKIP() << "no CJK font at " << kCjkFontPath << " (fonts-noto-cjk)";
  }
  const std::vector<std::string> names{"台北 雷暴", "서울", "Home \U0001F32A"};
  const auto extras = ui_font_extras(names);
  ImFontAtlas plain, with_names;
  ASSERT_TRUE(install_ui_fonts(plain, kUiFontPixels));
  ASSERT_TRUE(plain.Build());
  ASSERT_TRUE(install_ui_fonts(with_names, kUiFontPixels, extras));
  ASSERT_TRUE(with_names.Build());
  const ImFont* before = plain.Fonts[0];
  const ImFont* font = with_names.Fonts[0];
  for (const char32_t c : {U'台', U'北', U'雷', U'暴', U'서', U'울'}) {
    EXPECT_EQ(before->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << "U+" << std::hex << unsigned(c);
    const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
    ASSERT_NE(g, nullptr) << "U+" << std::hex << unsigned(c);
    EXPECT_TRUE(g->Visible);
  }
  // A Han character fills the text font's em (13 pixels of Inter at 16),
  // not the smaller square the CJK face's taller line would give it.
  for (const char32_t c : {U'台', U'雷'})
    EXPECT_GT(font->FindGlyphNoFallback(static_cast<ImWchar>(c))->AdvanceX, kUiFontPixels * 0.8f);
  const auto slot = wide_glyph_slot(U'\U0001F32A');
  ASSERT_TRUE(slot) << "the emoji took a slot";
  EXPECT_GE(*slot, kWideGlyphFirst);
  EXPECT_LE(*slot, kWideGlyphLast);
  const ImFontGlyph* emoji = font->FindGlyphNoFallback(static_cast<ImWchar>(*slot));
  ASSERT_NE(emoji, nullptr);
  EXPECT_TRUE(emoji->Visible);
  EXPECT_EQ(before->FindGlyphNoFallback(static_cast<ImWchar>(*slot)), nullptr);
  std::string want = "Home ";
  append_utf8(*slot, want);
  EXPECT_EQ(drawable_text("Home \U0001F32A"), want);
  // Seven glyphs more: the names' six and the emoji, no block of the CJK font.
  EXPECT_EQ(font->Glyphs.Size - before->Glyphs.Size, 7);
}

// The copy of Symbola that draws the emoji: its character map names the
// glyph the font has for each emoji at that emoji's slot, and nothing else;
// an emoji the font lacks is left out.
TEST(UiFonts, TheEmojiFontCopyMapsEachSlotToItsGlyph) {
  if (font_symbola().empty()) {
    if (std::getenv("CI")) FAIL() << "the build embedded no Symbola font";
    GTEST_SKIP() << "the build embedded no Symbola font";
  }
  const std::pair<char32_t, char32_t> slots[] = {{U'\U0001F600', 0xF700}, {U'\U0001F32A', 0xF6FF},
                                                 {0x10FFFD, 0xF701}};
  const auto copy = font_with_slots(font_symbola(), slots);
  ASSERT_FALSE(copy.empty());
  ImFontAtlas mapped;
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  static const ImWchar range[] = {0xF6F0, 0xF7F0, 0};
  mapped.AddFontFromMemoryTTF(const_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()), 32, &config,
                              range);
  ASSERT_TRUE(mapped.Build());
  const ImFont* f = mapped.Fonts[0];
  int found = 0;
  for (const ImFontGlyph& g : f->Glyphs) found += g.Codepoint >= 0xF6F0 ? 1 : 0;
  EXPECT_EQ(found, 2) << "the two emoji Symbola has, at their slots";
  ASSERT_NE(f->FindGlyphNoFallback(0xF700), nullptr);
  ASSERT_NE(f->FindGlyphNoFallback(0xF6FF), nullptr);
  EXPECT_EQ(f->FindGlyphNoFallback(0xF701), nullptr) << "a code point the font lacks";
  // Two glyphs of their own, each as wide as a pictograph at 32 pixels.
  EXPECT_GT(f->FindGlyphNoFallback(0xF700)->AdvanceX, 16);
  EXPECT_NE(f->FindGlyphNoFallback(0xF700)->U0, f->FindGlyphNoFallback(0xF6FF)->U0);
  EXPECT_TRUE(font_with_slots(font_symbola(), {}).empty());
  EXPECT_TRUE(font_with_slots(std::span<const unsigned char>{}, slots).empty());
}

// The quads a frame drew with the atlas's "?" glyph, the fallback of a
// character the atlas lacks.
int fonts_test_fallback_quads() {
  const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const ImFontGlyph* q = font->FindGlyphNoFallback('?');
  if (!q) return -1;
  int quads = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) quads += v.uv.x == q->U0 && v.uv.y == q->V0 ? 1 : 0;
  return quads;
}

// A marker's label on the map, painted as the pane paints it: in Han with an
// emoji it takes no "?" once the atlas was built for the names; an atlas
// built without them draws one for each Han character (and one for the
// emoji where the painter hands it over unchanged).
TEST(UiFonts, AMarkerLabelInHanWithAnEmojiIsPaintedWithoutTheFallback) {
  if (font_inter().empty() || font_symbola().empty() || font_cjk().empty()) {
    if (std::getenv("CI")) FAIL() << "no Inter, Symbola or CJK font";
    GTEST_SKIP() << "no Inter, Symbola or CJK font";
  }
  const std::string name = "台北 \U0001F32A";
  const ShapeList label{TextShape{40, 40, name, {255, 255, 255, 255}, 12, TextAnchor::LeftMiddle}};
  const auto paint = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 200});
    ImGui::Begin("map", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    paint_shapes(*ImGui::GetWindowDrawList(), label);
    ImGui::End();
  };
  // Before the name's atlas, with it, and after it again (the place renamed):
  // the emoji's slot outlives that atlas, and is then left out, not drawn as "?".
  struct Case {
    const char* what;
    bool built_for_names;
    int fallback_min, fallback_max;
  };
  const Case cases[] = {{"the atlas of its own blocks alone", false, 2, 3},
                        {"the atlas built for the name", true, 0, 0},
                        {"the atlas built again without the name", false, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::UiHarness ui;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const std::vector<std::string> names{name};
    install_ui_fonts(atlas, kUiFontPixels, c.built_for_names ? ui_font_extras(names) : UiFontExtras{});
    ASSERT_TRUE(atlas.Build());
    ui.frame(paint);
    const int fallback = fonts_test_fallback_quads();
    EXPECT_GE(fallback, c.fallback_min);
    EXPECT_LE(fallback, c.fallback_max);
  }
}

}  // namespace
}  // namespace gustline
