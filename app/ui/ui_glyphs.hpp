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

// `utf8` with every pictograph replaced by its stand-in, unknown ones and
// their presentation selectors and joiners (U+FE0E, U+FE0F, U+200D) left out.
std::string drawable_text(std::string_view utf8);

// `label` itself when nothing in it needs a stand-in (no copy), else the
// drawable text kept in `scratch`.
const char* drawable_label(const char* label, std::string& scratch);

}  // namespace gustline
