#pragma once
// The UI fonts, built into the executable (see app/CMakeLists.txt), and their
// installation into an ImGui font atlas.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct ImFontAtlas;

namespace gustline {

// Inter Regular, DejaVu Sans (the symbols Inter lacks: ▸ ◉ ⟲ ✖ ⚡ …) and
// the Phosphor icon font as they lie in the program's read-only data; empty
// when the build had no copy.
std::span<const unsigned char> font_inter();
std::span<const unsigned char> font_dejavu();
std::span<const unsigned char> font_symbola();
std::span<const unsigned char> font_phosphor();

// The pixel size the atlas is built at; the frame scales it to the
// density's body size and the UI zoom.
inline constexpr float kUiFontPixels = 16.0f;

// The icon font's glyphs: Unicode's private-use area.
inline constexpr std::uint32_t kIconFirst = 0xE000, kIconLast = 0xF8FF;

// The CJK fallback, read from the system's fonts at its first use (it is too
// large to build in): Debian's fonts-noto-cjk, its Simplified Chinese face.
inline constexpr const char* kCjkFontPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline constexpr int kCjkFontFace = 2;
std::span<const unsigned char> font_cjk();

// The characters of `texts` (the marker names) that the atlas holds only on
// demand: past the Latin, Greek, punctuation and symbol blocks it always
// carries (Cyrillic, Han, kana, Hangul, emoji), sorted, each once.
// Pictographs the icon font stands in for are not among them.
struct UiFontExtras {
  std::vector<char32_t> code_points;
  bool operator==(const UiFontExtras&) const = default;
};
UiFontExtras ui_font_extras(std::span<const std::string> texts);

// A copy of the TrueType `font` whose character map holds only `slots`
// (wide code point -> its private-use slot), each slot naming the glyph the
// font has for its code point; empty when the font has none of them.
std::vector<unsigned char> font_with_slots(std::span<const unsigned char> font,
                                           std::span<const std::pair<char32_t, char32_t>> slots);

// Inter at `size_px`, with DejaVu's symbols and the icon glyphs merged in, becomes the atlas's
// default font; ImGui's own font stands in for a font the build lacks. The
// `extras` are merged from DejaVu, Symbola and the CJK font, the emoji past
// U+FFFF at their slots (see wide_glyph_slot). The atlas refers to the
// embedded bytes in place and never frees them. Returns false when neither
// embedded font could be added.
bool install_ui_fonts(ImFontAtlas& atlas, float size_px, const UiFontExtras& extras = {});

}  // namespace gustline
