/*
 * Fills in tile URLs by running one plain text substitution three times, each pass working on the
 * result of the one before. With z 5, x 8 and y 12, "/{z}/{x}/{y}.png" becomes "/5/8/12.png".
 */
#include "app/tasks/url_template.hpp"

namespace gustline {

std::string replace_all_text(std::string_view text, std::string_view pattern, std::string_view with) {
  if (pattern.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  // Inserted text is not scanned again, so the loop ends even when `with` contains `pattern`.
  for (std::size_t pos; (pos = text.find(pattern, at)) != std::string_view::npos; at = pos + pattern.size()) {
    out.append(text.substr(at, pos - at));
    out.append(with);
  }
  out.append(text.substr(at));
  return out;
}

std::string expand_tile_url_template(std::string_view tmpl, std::uint8_t z, std::uint32_t x,
                                     std::uint32_t y) {
  std::string out = replace_all_text(tmpl, "{z}", std::to_string(z));
  out = replace_all_text(out, "{x}", std::to_string(x));
  return replace_all_text(out, "{y}", std::to_string(y));
}

}  // namespace gustline
