#pragma once
// What a label looks like to ImGui. The toolkit here keeps 16-bit
// characters: a code point past U+FFFF reaches the font atlas as U+FFFD and
// draws as "?". Labels keep their pictographs (logs, notifications, the web
// pages and the tests read them as written); the text handed to ImGui takes
// the icon font's glyph of the same meaning instead.

#include <optional>
#include <string>
#include <string_view>

namespace gustline {

// The icon glyph (private-use area) drawn for a pictograph past U+FFFF; none
// for a code point the table does not know.
std::optional<char32_t> glyph_stand_in(char32_t c);

// A pictograph past U+FFFF that the atlas draws from the emoji fallback font
// (one a marker name uses) takes a private-use slot of its own, past the
// icon font's glyphs. A code point keeps its slot for the process's life,
// so every atlas built since draws it at the same place.
inline constexpr char32_t kWideGlyphFirst = 0xF600, kWideGlyphLast = 0xF7FF;
// The slot given to `c`; none when it has none.
std::optional<char32_t> wide_glyph_slot(char32_t c);
// The slot of `c`, given now when it had none; none when every slot is taken
// or `c` lies in the BMP.
std::optional<char32_t> take_wide_glyph_slot(char32_t c);

// `utf8` with every pictograph replaced by its icon stand-in or, failing
// that, its slot; unknown ones and their presentation selectors and joiners
// (U+FE0E, U+FE0F, U+200D) left out.
std::string drawable_text(std::string_view utf8);
// True when drawable_text would hand `utf8` back as it stands.
bool drawable_as_is(std::string_view utf8);

// `label` itself when nothing in it needs a stand-in (no copy), else the
// drawable text kept in `scratch`.
const char* drawable_label(const char* label, std::string& scratch);

}  // namespace gustline
