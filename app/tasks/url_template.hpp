#pragma once
// Tile URL templates with {z}, {x} and {y} placeholders.

#include <cstdint>
#include <string>
#include <string_view>

namespace gustline {

// Every non-overlapping occurrence of `pattern`, scanning from the left,
// replaced by `with`. An empty pattern matches nothing.
std::string replace_all_text(std::string_view text, std::string_view pattern, std::string_view with);

// Every "{z}", then every "{x}", then every "{y}" replaced by the number in
// decimal. A template without placeholders comes back unchanged.
std::string expand_tile_url_template(std::string_view tmpl, std::uint8_t z, std::uint32_t x, std::uint32_t y);

}  // namespace gustline
