#pragma once
// The windows that show a weather service text product: the "Forecast
// Discussion" body, the "Tropical products" panel, and the "Read" button
// that turns such a text into a typeset page in the cache folder for the
// browser. Product texts run to many KiB and hold any character, so they are
// drawn unformatted and wrapped; the page is built by plain functions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dezova/feeds/forecast_discussion.hpp"
#include "dezova/feeds/tropical/tropical.hpp"

namespace date {
class time_zone;
}

namespace gustline {

inline constexpr const char* kDiscussionTitle = "Forecast Discussion";
inline constexpr const char* kTropicalProductsTitle = "Tropical products";

// "&", "<", ">" and the double quote as entities; everything else as is.
std::string escape_html(std::string_view text);
// The page body: headings, reflowed paragraphs, preformatted blocks and rules.
std::string typeset_product_text(std::string_view text);
// The whole page, loading nothing from outside.
std::string product_reader_page(std::string_view title, std::string_view issued, std::string_view text);
// ASCII letters and digits kept, every other character one "-", then ".html".
std::string product_reader_file_name(std::string_view title);
// "file://" and the absolute path, every byte outside the unreserved set and
// "/" percent-encoded, so "#", "%" or a space cannot name another file.
std::string product_reader_file_url(const std::filesystem::path& path);

// What "Read" asks the frame to write and open.
struct ProductReaderRequest {
  std::string title, issued, text;
  bool operator==(const ProductReaderRequest&) const = default;
};
// The "Read" button; the request when it was clicked.
std::optional<ProductReaderRequest> show_product_text_reader(std::string_view title, std::string_view issued,
                                                             std::string_view text);

// What a product window's text area says while it holds no product and no
// failure (a failure takes the text area itself): the fetch's note while one
// runs, else the prompt to pick one, but only while nothing is picked.
std::optional<std::string_view> product_text_placeholder(bool picked, bool fetching, std::string_view fetching_note,
                                                        std::string_view prompt);

// The discussion's issue time as the window writes times ("May 20, 3:00 PM
// CDT" in the zone, "2024-05-20 20:00Z" without one); a text that is no
// RFC 3339 time as given.
std::string discussion_issued_label(std::string_view issued, const date::time_zone* zone);

struct DiscussionOutcome {
  bool refresh = false;
  std::optional<ProductReaderRequest> read;
};
DiscussionOutcome show_discussion_body(const dezova::ForecastDiscussion* d, bool fetching,
                                       const std::string* error, const date::time_zone* zone);

enum class TropicalProductKind : std::uint8_t { Advisory = 0, Discussion = 1 };
std::string_view tropical_product_label(TropicalProductKind kind);
struct TropicalProductRequest {
  std::string storm;
  TropicalProductKind kind = TropicalProductKind::Advisory;
  bool operator==(const TropicalProductRequest&) const = default;
};
struct TropicalPanelView {
  std::span<const dezova::TropicalStorm> storms;
  const std::string* selected_storm = nullptr;
  TropicalProductKind kind = TropicalProductKind::Advisory;
  bool fetching = false;
  const dezova::ProductText* product = nullptr;
  const std::string* error = nullptr;
};
struct TropicalPanelOutcome {
  std::optional<std::string> select;  // the storm clicked
  std::optional<TropicalProductKind> kind;
  std::optional<TropicalProductRequest> request;
  std::optional<ProductReaderRequest> read;
};
TropicalPanelOutcome show_tropical_products_panel(const TropicalPanelView& view);

}  // namespace gustline
