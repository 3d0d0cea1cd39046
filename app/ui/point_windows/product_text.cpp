/*
 * Typesets plain-text weather products as an HTML page and draws the discussion and tropical
 * product windows. For the page, text loses its carriage returns, is split at blank lines, and
 * each block becomes a heading, rule, paragraph or preformatted section, escaped on the way. The
 * window functions change no application state: they draw from what they are given and return
 * clicks as an outcome for the caller to act on. A failure is drawn above a product still on show,
 * or in the text area when there is none.
 */
#include "app/ui/point_windows/product_text.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

#include "app/pane/time_labels.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "base/rfc3339.hpp"

namespace gustline {
namespace {

constexpr std::string_view kProductSpaces = " \t\n\v\f\r";

// Returns a view into the input, so the input must outlive it. Text of nothing but spaces gives an
// empty view; without that test the substr call would throw.
std::string_view product_trim(std::string_view s) {
  const auto a = s.find_first_not_of(kProductSpaces);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(kProductSpaces) - a + 1);
}
// Leading spaces are kept because they carry the column layout of tables.
std::string_view product_rtrim(std::string_view s) {
  const auto b = s.find_last_not_of(kProductSpaces);
  return b == std::string_view::npos ? std::string_view{} : s.substr(0, b + 1);
}

// Empty pieces are kept, so n separators give n + 1 pieces. The separator must not be empty: it
// would be found at 0 and the loop would never advance. "a\n\n\nb" split at "\n\n" gives "a" and
// "\nb"; the stray newline is dropped later as a blank line.
std::vector<std::string_view> product_split(std::string_view s, std::string_view by) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = s.find(by);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + by.size());
  }
}

// Expects trimmed text. One leading dot is enough, so ".SHORT TERM..." passes; two dots are not.
// Without a dot the line must be short, in capitals and free of an ellipsis or closing full stop:
// "AVIATION" passes, "WINDS LIGHT." does not.
bool product_is_heading(std::string_view t) {
  const std::size_t l = t.size();
  if (l >= 2 && t.starts_with('.') && !t.starts_with("..")) return true;
  const bool capital = std::any_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  const bool small = std::any_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return capital && !small && l <= 48 && t.find("...") == std::string_view::npos && !t.ends_with('.');
}

// Trims just the right end of the joined text, so the first line keeps its indent and the columns
// below stay aligned with it. Escaping comes before the tags are added, or the tags would be
// escaped as well.
std::string product_pre(const std::vector<std::string_view>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += lines[i];
  }
  return "<pre>" + escape_html(product_rtrim(joined)) + "</pre>";
}

// The tests run from the most specific form to the most general, and preformatted text is the
// fallback: a block that can't be shown to be prose keeps its line breaks and spacing.
std::string product_block(std::string_view block) {
  std::vector<std::string_view> lines;
  for (const auto line : product_split(block, "\n"))
    if (!product_trim(line).empty()) lines.push_back(line);
  // Must precede the all_of test, which is true for an empty list and would turn a blank block
  // into a rule.
  if (lines.empty()) return {};
  if (std::all_of(lines.begin(), lines.end(), [](std::string_view l) {
        const auto t = product_trim(l);
        return t == "&&" || t == "$$";
      }))
    return "<hr>";
  if (lines.size() == 1) {
    const std::string_view t = product_trim(lines[0]);
    // The 72-character limit matters for headings that start with a dot, since the capitals form
    // is already held to 48.
    if (t.size() > 72 || !product_is_heading(t)) return product_pre(lines);
    // Removes the dots at both ends: ".SHORT TERM..." becomes "SHORT TERM".
    std::string_view h = t;
    while (h.starts_with('.')) h.remove_prefix(1);
    while (h.ends_with('.')) h.remove_suffix(1);
    return "<h2>" + escape_html(product_trim(h)) + "</h2>";
  }
  // Prose is recognised by its wrapping: lines before the last must reach 55 characters and start
  // without a space, and no line may hold a double space inside. The last line may be short. Lines
  // of 66, 64 and 12 characters are reflowed; with 66, 30 and 64 the second line makes the block
  // preformatted.
  bool paragraph = true;
  for (std::size_t i = 0; i < lines.size() && paragraph; ++i) {
    if (i + 1 < lines.size() && (product_rtrim(lines[i]).size() < 55 || lines[i].starts_with(' ')))
      paragraph = false;
    if (product_trim(lines[i]).find("  ") != std::string_view::npos) paragraph = false;
  }
  if (!paragraph) return product_pre(lines);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += product_trim(lines[i]);
  }
  return "<p>" + escape_html(joined) + "</p>";
}

// Embedded in the page because its content policy admits inline styles and no external ones.
// Colours go through four variables, so the dark scheme replaces those and leaves the rules alone.
constexpr std::string_view kProductStyle =
    ":root { color-scheme: light dark; --fg: #16181d; --dim: #5c6373; --bg: #fbfbfd; --rule: #d9dce4; }\n"
    "@media (prefers-color-scheme: dark) { :root { --fg: #e6e8ee; --dim: #969db0; --bg: #14161b; --rule: #2c313b; "
    "} }\n"
    "body { margin: 0 auto; padding: 2rem 1.25rem 5rem; max-width: 42rem; background: var(--bg); color: var(--fg);\n"
    "  font: 1.0625rem/1.6 system-ui, -apple-system, 'Segoe UI', Roboto, sans-serif; }\n"
    "header { border-bottom: 1px solid var(--rule); margin-bottom: 1.5rem; }\n"
    "h1 { font-size: 1.5rem; margin: 0 0 .25rem; }\n"
    ".issued { color: var(--dim); margin: 0 0 1rem; font-size: .9375rem; }\n"
    "h2 { font-size: 1.0625rem; letter-spacing: .04em; text-transform: none; margin: 2rem 0 .5rem; }\n"
    "p { margin: 0 0 1rem; }\n"
    "pre { font: .875rem/1.45 ui-monospace, SFMono-Regular, Menlo, Consolas, monospace; overflow-x: auto;\n"
    "  margin: 0 0 1rem; white-space: pre; }\n"
    "hr { border: 0; border-top: 1px solid var(--rule); margin: 2rem 0; }\n";

void product_error(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 90, 90, 255));
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  note_last_item(text);
}

// The product's teletype text, unformatted (no 3 KiB cut, "%" as is) and
// wrapped at the window's edge.
void product_body_text(std::string_view text) {
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  note_last_item("product text");
}

}  // namespace

// Works in one pass over the input, so the ampersands it adds are not escaped again. Calling it
// twice would do so: "<" becomes "&lt;" and then "&amp;lt;". Single quotes pass through, so the
// result belongs in element text or double-quoted attributes.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Carriage returns go first: a blank line sent as "\r\n\r\n" holds no "\n\n", and the split would
// find no blocks.
std::string typeset_product_text(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text)
    if (c != '\r') clean += c;
  std::string out;
  for (const auto block : product_split(clean, "\n\n")) out += product_block(block);
  return out;
}

std::string product_reader_page(std::string_view title, std::string_view issued, std::string_view text) {
  // Escaped once and used twice, in the title element and in the heading.
  const std::string t = escape_html(title);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width, initial-scale=1\"><meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; style-src 'unsafe-inline'\"><title>";
  page += t;
  page += "</title><style>";
  page += kProductStyle;
  page += "</style></head><body><header><h1>";
  page += t;
  page += "</h1><p class=\"issued\">";
  page += escape_html(issued);
  page += "</p></header><main>";
  page += typeset_product_text(text);
  page += "</main></body></html>\n";
  return page;
}

// "AFD OUN" gives "AFD-OUN.html". Different titles can share a name, as "A B" and "A/B" do, and an
// empty title gives ".html".
std::string product_reader_file_name(std::string_view title) {
  std::string out;
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto c = static_cast<unsigned char>(title[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
      continue;
    }
    out += '-';
    // One "-" per character: skip the continuation bytes of a UTF-8 sequence.
    while (i + 1 < title.size() && (static_cast<unsigned char>(title[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return out + ".html";
}

// Encodes byte by byte, so a multi-byte character becomes several escapes; a space becomes "%20".
// The slashes of generic_string stay, as they separate the path's parts.
std::string product_reader_file_url(const std::filesystem::path& path) {
  std::string out = "file://";
  for (const char ch : path.generic_string()) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep)
      out += ch;
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::optional<ProductReaderRequest> show_product_text_reader(std::string_view title, std::string_view issued,
                                                             std::string_view text) {
  // The text after "##" is part of the ImGui ID and is not shown. It is fixed, so two of these
  // buttons in one ID scope would collide.
  const std::string label = glyph_text(0xE0E6) + " Read##product reader";
  const bool clicked = ui_button(label.c_str());
  note_last_item("Read");
  hover_text("Opens this product typeset for reading \u2014 paragraphs instead of teletype columns");
  if (!clicked) return std::nullopt;
  // The views are copied into owned strings here, so the request can outlive the product it came
  // from.
  return ProductReaderRequest{std::string(title), std::string(issued), std::string(text)};
}

std::optional<std::string_view> product_text_placeholder(bool picked, bool fetching, std::string_view fetching_note,
                                                        std::string_view prompt) {
  // Fetching is tested before picked, so the first load of a picked product shows its note.
  // Picked, idle and empty gives nothing to say.
  if (fetching) return fetching_note;
  if (picked) return std::nullopt;
  return prompt;
}

std::string discussion_issued_label(std::string_view issued, const date::time_zone* zone) {
  const auto t = base::parse_rfc3339(issued);
  if (!t) return std::string(issued);
  return format_local_time_label(std::chrono::floor<std::chrono::seconds>(*t), zone);
}

// Refresh stays available during a fetch, and Read appears once there is a text. The discussion on
// show is kept while a newer one loads.
DiscussionOutcome show_discussion_body(const dezova::ForecastDiscussion* d, bool fetching,
                                       const std::string* error, const date::time_zone* zone) {
  DiscussionOutcome out;
  ui_label(d ? fmt::format("AFD {}", d->office) : std::string("AFD"));
  if (d) {
    ImGui::SameLine();
    ui_weak_label(discussion_issued_label(d->issued, zone));
  }
  if (fetching) {
    ImGui::SameLine();
    ui_spinner();
    ImGui::SameLine();
    ui_weak_label("Fetching discussion…");
  }
  ImGui::SameLine();
  if (ui_button("\u27F3 Refresh")) out.refresh = true;
  if (d) {
    ImGui::SameLine();
    out.read = show_product_text_reader(fmt::format("AFD {}", d->office), d->issued, d->text);
  }
  // Above a discussion still shown, the failure says it is not the newest.
  if (error && d) product_error(*error);
  ImGui::Separator();
  // A false result means the contents can be skipped, but EndChild must be called either way.
  if (ImGui::BeginChild("##discussion text", {0, 0}, false)) {
    if (d)
      product_body_text(d->text);
    else if (error)
      product_error(*error);
    else if (const auto note = product_text_placeholder(false, fetching, "Fetching the discussion…", "No discussion loaded."))
      ui_weak_label(*note);
  }
  ImGui::EndChild();
  return out;
}

std::string_view tropical_product_label(TropicalProductKind kind) {
  return kind == TropicalProductKind::Advisory ? "Advisory" : "Discussion";
}

// The view is not altered by a click: choices made in this frame are held in the outcome, and the
// highlights follow once the caller passes a view with the new selection.
TropicalPanelOutcome show_tropical_products_panel(const TropicalPanelView& v) {
  TropicalPanelOutcome out;
  if (v.storms.empty()) {
    ui_weak_label("No active tropical cyclones.");
    ui_label("The NHC publishes these only while a storm is being advised on.");
    return out;
  }
  // The storm chooser, wrapping at the window's edge.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  for (std::size_t i = 0; i < v.storms.size(); ++i) {
    const auto& storm = v.storms[i];
    const std::string text = fmt::format("{} {}", storm.classification, storm.name);
    const bool selected = v.selected_storm && *v.selected_storm == storm.id;
    // The index keeps the IDs apart when two storms have the same classification and name.
    const std::string id = fmt::format("{}##storm {}", text, i);
    // The size is given because a Selectable would otherwise fill the row. Clicking the storm
    // already selected asks for nothing.
    if (ImGui::Selectable(id.c_str(), selected, 0, ImGui::CalcTextSize(text.c_str())) && !selected) {
      out.select = storm.id;
      out.request = TropicalProductRequest{storm.id, v.kind};
    }
    note_last_item(text);
    if (i + 1 < v.storms.size()) {
      const std::string next = fmt::format("{} {}", v.storms[i + 1].classification, v.storms[i + 1].name);
      // The next entry's width is measured before it is drawn: it joins this line if the last
      // item's right edge, the spacing and its text end short of the window's edge.
      if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(next.c_str()).x < right)
        ImGui::SameLine();
    }
  }
  // The product row.
  for (const auto kind : {TropicalProductKind::Advisory, TropicalProductKind::Discussion}) {
    const std::string_view label = tropical_product_label(kind);
    const std::string text(label);
    if (ImGui::Selectable(text.c_str(), v.kind == kind, 0, ImGui::CalcTextSize(text.c_str())) && v.kind != kind) {
      out.kind = kind;
      // With no storm selected, the click still changes the kind but there is nothing to fetch.
      if (v.selected_storm) out.request = TropicalProductRequest{*v.selected_storm, kind};
    }
    note_last_item(label);
    // Also applied after the second kind, so the spinner or Refresh button continues the same row.
    ImGui::SameLine();
  }
  if (v.fetching) {
    ui_spinner();
    ImGui::SameLine();
    ui_weak_label("Fetching…");
  } else if (ui_button("\u27F3 Refresh") && v.selected_storm) {
    // A kind chosen earlier in this frame takes precedence over the view's, which still holds the
    // old one.
    out.request = TropicalProductRequest{*v.selected_storm, out.kind.value_or(v.kind)};
  }
  if (v.product) {
    ImGui::SameLine();
    out.read = show_product_text_reader(v.product->title, tropical_product_label(out.kind.value_or(v.kind)),
                                        v.product->text);
  }
  if (v.error && v.product) product_error(*v.error);
  ImGui::Separator();
  if (ImGui::BeginChild("##tropical text", {0, 0}, false)) {
    if (v.product)
      product_body_text(v.product->text);
    else if (v.error)
      product_error(*v.error);
    else if (const auto note = product_text_placeholder(v.selected_storm != nullptr, v.fetching, "Fetching…",
                                                        "Pick a storm to read its latest product."))
      ui_weak_label(*note);
  }
  ImGui::EndChild();
  return out;
}

}  // namespace gustline
