#pragma once
// The UI fonts, built into the executable (see app/CMakeLists.txt), and their
// installation into an ImGui font atlas.

#include <cstdint>
#include <span>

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

// Inter at `size_px`, with DejaVu's symbols and the icon glyphs merged in, becomes the atlas's
// default font; ImGui's own font stands in for a font the build lacks. The
// atlas refers to the font bytes in place and never frees them. Returns false
// when neither embedded font could be added.
bool install_ui_fonts(ImFontAtlas& atlas, float size_px);

}  // namespace gustline
