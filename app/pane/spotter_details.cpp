/*
 * Builds the popup for a clicked spotter and finds the web address in its note that becomes the
 * stream link.
 */
#include "app/pane/spotter_details.hpp"

#include "app/pane/time_labels.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

std::optional<std::string> first_web_address(std::string_view text) {
  for (std::string_view piece : dezova::split_whitespace_tokens(text)) {
    if (!piece.starts_with("http://") && !piece.starts_with("https://")) continue;
    // Strips one character per pass, so a piece ending in a parenthesis and a full stop loses
    // both. Punctuation inside the address stays.
    while (!piece.empty() && std::string_view(",.\"')").find(piece.back()) != std::string_view::npos)
      piece.remove_suffix(1);
    return std::string(piece);
  }
  return std::nullopt;
}

FeatureDetail spotter_detail(const dezova::Spotter& spotter, const date::time_zone* zone) {
  FeatureDetail d;
  d.title = spotter.name;
  d.text = format_local_time_label(spotter.reported, zone) + "\n" + spotter.detail;
  // Without an address the link keeps its default and the note is still shown in full.
  if (auto address = first_web_address(spotter.detail))
    d.link = std::pair<std::string, std::string>{"▶ Watch stream", std::move(*address)};
  d.colour = {0, 200, 80, 255};
  return d;
}

}  // namespace gustline
