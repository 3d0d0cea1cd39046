#include "app/tasks/url_template.hpp"

namespace gustline {
namespace {

void replace_all(std::string& text, std::string_view what, const std::string& with) {
  std::size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
}

}  // namespace

std::string expand_tile_url_template(std::string_view tmpl, std::uint8_t z, std::uint32_t x,
                                     std::uint32_t y) {
  std::string out(tmpl);
  replace_all(out, "{z}", std::to_string(z));
  replace_all(out, "{x}", std::to_string(x));
  replace_all(out, "{y}", std::to_string(y));
  return out;
}

}  // namespace gustline
