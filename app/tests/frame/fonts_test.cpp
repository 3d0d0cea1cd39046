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

}  // namespace
}  // namespace gustline
