/*
 * Turns a search and a saved title order into the rows the panel draws, and turns clicks and drops
 * back into an outcome for the caller. Matching ranks catalogue positions by tier; without a
 * search those positions are grouped by category and sorted by the saved order, while a search
 * shows them as one flat list. A row's look is computed first as a plain view, then drawn. Entries
 * travel between the steps as positions in the catalogue span, so one span has to serve the whole
 * frame. A drop is kept as titles.
 */
#include "app/ui/catalogue/catalogue_list.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions/palette_actions.hpp"
#include "app/ui/catalogue/search_match.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/ui_record.hpp"
#include "base/ascii.hpp"

namespace gustline {
namespace {

// With an order of {"Hail", "Wind"}, "Wind" ranks 1 and an unlisted title ranks 2, the list's
// size, which puts it after the listed ones. Unlisted titles tie, and the comparison goes on to
// its next keys.
std::size_t catalogue_rank_of(std::span<const std::string> layer_order, std::string_view title) {
  for (std::size_t i = 0; i < layer_order.size(); ++i)
    if (layer_order[i] == title) return i;
  return layer_order.size();
}

// Groups with fewer than six keywords leave the remaining views empty, so a reader of this table
// has to skip empty ones.
struct CatalogueIconGroup {
  std::array<std::string_view, 6> keywords;
  char32_t glyph;
};
// The order decides: the first group with a keyword anywhere in the title wins, so "Tornado
// warnings" takes the tornado glyph and not the later warning one. A new group's place matters as
// much as its words.
constexpr std::array<CatalogueIconGroup, 20> kCatalogueIconGroups = {{
    {{"velocity", "azshear", "rotation", "srv", "srh", "spin"}, 0xE094},
    {{"hail", "mesh"}, 0xE18A},
    {{"tornado", "tds"}, 0xE88C},
    {{"lightning", "glm"}, 0xE2DE},
    {{"snow", "winter", "ice"}, 0xE5AA},
    {{"rain", "qpe", "precip", "flood", "vil", "moisture"}, 0xE210},
    {{"wind"}, 0xE5D2},
    {{"temp", "dewpoint"}, 0xE5C6},
    {{"satellite", "cloud", "smoke"}, 0xE1AA},
    {{"surge", "buoy", "wave", "river"}, 0xE6DE},
    {{"pirep", "sigmet", "airmet", "recon"}, 0xE5D6},
    {{"warning", "alert", "outlook", "watch"}, 0xE4E0},
    {{"sounding", "vad", "cape", "chart"}, 0xE154},
    {{"cross-section", "3d", "cappi", "volume"}, 0xE1DA},
    {{"measure", "range", "distance"}, 0xE6B8},
    {{"marker", "place", "gauge", "spotter"}, 0xE316},
    {{"map", "terrain"}, 0xE31A},
    {{"site", "mosaic"}, 0xE0F2},
    {{"camera", "webcam"}, 0xE10E},
    {{"setting", "preference"}, 0xE270},
}};

// Widens byte by byte, which is right for ASCII text alone; the keywords passed in are ASCII.
std::u32string catalogue_u32(std::string_view ascii) {
  return std::u32string(ascii.begin(), ascii.end());
}

// Plain range tests, free of the locale. Bytes of a multi-byte UTF-8 character fail them and so
// count as a word's edge.
bool catalogue_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

ImU32 catalogue_imcolour(const CatalogueColour& c) {
  return IM_COL32(c[0], c[1], c[2], c[3]);
}

// At most one of the two flags is set, and `term` has a meaning only with `glossary_clicked`.
struct CatalogueRowResult {
  bool row_clicked = false;
  bool glossary_clicked = false;
  std::uint64_t term = 0;
};

// Lays out one row as two items, the icon and a wide button, then paints the title and marks over
// the button. A null `drop` makes the row no drop target; otherwise a delivered payload fills it
// for apply_pending_move.
CatalogueRowResult draw_catalogue_row(std::span<const CommandEntry> catalogue, std::size_t index,
                                      const Rgb& accent, bool draggable, std::optional<PendingMove>* drop) {
  const CommandEntry& entry = catalogue[index];
  const CatalogueRowView view = catalogue_row_view(entry, accent);
  CatalogueRowResult result;
  // The item names "##icon" and "##row" repeat in each row; the pushed position keeps their ids
  // apart.
  ImGui::PushID(static_cast<int>(index));
  const float height = std::max(ImGui::GetFrameHeight(), 28.0f);
  const std::string glyph = glyph_text(view.glyph);
  ImDrawList* draw = ImGui::GetWindowDrawList();

  // The icon: a drag handle in the grouped view, a plain label otherwise.
  const ImVec2 glyph_size = ImGui::CalcTextSize(glyph.c_str());
  // Taken before the button is submitted, since that moves the cursor and the glyph is painted
  // later.
  const ImVec2 icon_at = ImGui::GetCursorScreenPos();
  // The handle is the mouse's alone: the arrows land on the row, where
  // Enter and Space choose it and the focus ring shows.
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  ImGui::InvisibleButton("##icon", {std::max(glyph_size.x, 16.0f), height});
  ImGui::PopItemFlag();
  note_last_item("icon " + entry.title);
  bool dragging = false;
  if (draggable) {
    if (ImGui::IsItemHovered()) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      // The hint is held back while the button is down, so it does not compete with the drag's own
      // preview.
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted("Drag to reorder");
        ImGui::EndTooltip();
      }
    }
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_None)) {
      dragging = true;
      // ImGui copies the bytes, so pointing at the local `index` is enough even though the drag
      // outlives this call.
      ImGui::SetDragDropPayload(kCatalogueRowPayload, &index, sizeof index);
      ImGui::PushStyleColor(ImGuiCol_Text, catalogue_imcolour(view.icon_colour));
      ImGui::TextUnformatted(glyph.c_str());
      ImGui::PopStyleColor();
      ImGui::EndDragDropSource();
    }
  }
  // During a drag the glyph is drawn in the preview instead, so it seems to leave the row.
  if (!dragging)
    draw->AddText({icon_at.x, icon_at.y + (height - glyph_size.y) / 2}, catalogue_imcolour(view.icon_colour),
                  glyph.c_str());

  // The title as a wide button; its text is drawn, never formatted.
  ImGui::SameLine(0, 4);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 7.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, view.outline ? 1.0f : 0.0f);
  // A colour is pushed even without an outline, so that the pop count below stays at two in both
  // cases.
  ImGui::PushStyleColor(ImGuiCol_Border, view.outline ? catalogue_imcolour(*view.outline) : IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Button, catalogue_imcolour(view.tint));
  // Kept at 1 or more because ImGui reads a width of 0 as "fit the label" and a negative one as a
  // distance from the right edge.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  result.row_clicked = ImGui::Button("##row", {width, height});
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  note_last_item(entry.title);
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  hover_text(entry.description);
  const float text_h = ImGui::GetTextLineHeight();
  const float centre = (min.y + max.y) / 2;
  // Long titles are cut at the row's edges instead of running into what lies beside it.
  draw->PushClipRect(min, max, true);
  draw->AddText({min.x + ImGui::GetStyle().FramePadding.x, centre - text_h / 2},
                catalogue_imcolour(view.title_colour), entry.title.data(), entry.title.data() + entry.title.size());
  if (view.shortcut) {
    const ImVec2 size = ImGui::CalcTextSize(view.shortcut->c_str());
    draw->AddText({max.x - view.shortcut_right - size.x, centre - size.y / 2}, IM_COL32(140, 140, 140, 255),
                  view.shortcut->c_str());
  }
  if (view.term) {
    const std::string marker = glyph_text(0xE2CE);
    const ImVec2 size = ImGui::CalcTextSize(marker.c_str());
    draw->AddText({max.x - view.marker_centre - size.x / 2, centre - size.y / 2}, IM_COL32(150, 150, 150, 255),
                  marker.c_str());
  }
  if (view.dot) draw->AddCircleFilled({max.x - view.dot_centre, centre}, 3.5f, catalogue_imcolour(*view.dot));
  draw->PopClipRect();

  // The marker is paint and not an item, so a click on it reaches the row's button. Here that
  // click is taken from the row and given to the glossary, so the entry's action does not run as
  // well.
  if (result.row_clicked && view.term) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (catalogue_marker_takes_click(mouse.x, mouse.y, max.x - view.marker_centre, centre)) {
      result.row_clicked = false;
      result.glossary_clicked = true;
      result.term = *view.term;
    }
  }

  // The drop target: only the catalogue's own payload, read by its size.
  if (drop && ImGui::BeginDragDropTarget()) {
    // Accepting before delivery returns the payload while it still hovers, which lets the
    // insertion line show during the drag. The default frame is turned off because that line
    // replaces it.
    const ImGuiDragDropFlags flags =
        ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kCatalogueRowPayload, flags)) {
      // Drawn along the row's top edge because a drop puts the dragged row just before this one.
      draw->AddLine({min.x, min.y - 1}, {max.x, min.y - 1}, IM_COL32(accent[0], accent[1], accent[2], 255), 2.0f);
      std::size_t dragged = 0;
      // Hovering ends here: the move is recorded on release alone. The size is checked before the
      // copy and the position against the catalogue before it is used as an index.
      if (payload->IsDelivery() && payload->DataSize == static_cast<int>(sizeof dragged)) {
        std::memcpy(&dragged, payload->Data, sizeof dragged);
        if (dragged < catalogue.size()) *drop = PendingMove{catalogue[dragged].title, entry.title};
      }
    }
    ImGui::EndDragDropTarget();
  }
  ImGui::PopID();
  return result;
}

// Leaves the slot alone when nothing was clicked, so calling it for row after row keeps the last
// choice.
void catalogue_take_row_result(const CatalogueRowResult& r, const CommandEntry& entry,
                               std::optional<PaletteAction>& slot) {
  if (r.row_clicked) slot = entry.action;
  if (r.glossary_clicked) slot = palette_action::Explain{r.term};
}

// `search` with the whole words one to four (any case) written as digits.
std::string catalogue_number_words_as_digits(std::string_view search) {
  // "two panes" becomes "2 panes", while "someone" stays, as the whole word has to be equal.
  // Spaces are copied one by one, so runs of them survive.
  constexpr std::pair<std::string_view, char> kWords[] = {{"one", '1'}, {"two", '2'}, {"three", '3'}, {"four", '4'}};
  std::string out;
  std::size_t i = 0;
  while (i < search.size()) {
    if (search[i] == ' ') {
      out += search[i++];
      continue;
    }
    std::size_t end = search.find(' ', i);
    if (end == std::string_view::npos) end = search.size();
    const std::string_view word = search.substr(i, end - i);
    const auto it = std::find_if(std::begin(kWords), std::end(kWords),
                                 [&](const auto& w) { return base::ascii_iequals(w.first, word); });
    if (it != std::end(kWords))
      out += it->second;
    else
      out.append(search.substr(i, end - i));
    // `end` is at a space or at the end of the text; a space is copied on the next turn.
    i = end;
  }
  return out;
}

}  // namespace

bool compare_catalogue_entries(std::span<const std::string> layer_order, std::span<const CommandEntry> catalogue,
                               std::size_t a, std::size_t b) {
  const std::size_t ra = catalogue_rank_of(layer_order, catalogue[a].title);
  const std::size_t rb = catalogue_rank_of(layer_order, catalogue[b].title);
  if (ra != rb) return ra < rb;
  if (catalogue[a].featured != catalogue[b].featured) return catalogue[a].featured;
  return catalogue[a].panel_place < catalogue[b].panel_place;
}

namespace {

// Brings titles, keyword phrases and searches to one form for whole comparison: " Radar site… "
// becomes "radar site". Spaces inside the text are kept as they are.
std::vector<char32_t> catalogue_phrase(std::string_view text) {
  // A window's title ends in an ellipsis the user does not type.
  constexpr std::string_view kEllipsis = "\u2026";
  while (!text.empty() && (text.back() == ' ' || text.ends_with(kEllipsis)))
    text.remove_suffix(text.back() == ' ' ? 1 : kEllipsis.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return lowercase_scalars(text);
}

// The search is one of the entry's keyword phrases (comma-separated) whole.
bool catalogue_keyword_phrase(std::string_view search, std::string_view keywords) {
  const auto wanted = catalogue_phrase(search);
  // A blank search would otherwise equal an empty piece, such as the one between two commas.
  if (wanted.empty()) return false;
  // For "debris, tds" the pieces are "debris" and " tds", and the phrase form drops the second
  // one's leading space. After the last piece `at` is past the size, which ends the loop.
  for (std::size_t at = 0; at <= keywords.size();) {
    std::size_t end = keywords.find(',', at);
    if (end == std::string_view::npos) end = keywords.size();
    if (catalogue_phrase(keywords.substr(at, end - at)) == wanted) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

// Each entry is tested from the best tier down and stops at the first it meets, so a position is
// listed once at most. Tiers run from 0, the whole title, to 5, the description; within a tier the
// smaller score is better.
std::vector<std::size_t> catalogue_matches(std::span<const CommandEntry> catalogue, std::string_view search) {
  // Titles count in digits ("2 panes"): a search that spells a number finds them too.
  const std::string digits = catalogue_number_words_as_digits(search);
  // Counts bytes other than spaces. A blank search has 0, which keeps it out of the two
  // whole-phrase tiers and the description tier.
  std::size_t letters = 0;
  for (char c : search) letters += c != ' ';
  // The digit form is tried only when it differs from what was typed, which saves a second pass
  // for most searches.
  const auto either = [&](auto&& test) { return test(search) || (digits != search && test(digits)); };
  // (tier, score, position): lower tiers answer the search better.
  std::vector<std::tuple<int, std::size_t, std::size_t>> scored;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const CommandEntry& e = catalogue[i];
    // The whole title, then a whole keyword phrase, beat a word that only
    // begins a word of a title: "Radar site" is the picker, not "Radar sites".
    if (letters > 0 && either([&](std::string_view q) { return catalogue_phrase(q) == catalogue_phrase(e.title); })) {
      scored.emplace_back(0, 0, i);
      continue;
    }
    if (letters > 0 && either([&](std::string_view q) { return catalogue_keyword_phrase(q, e.keywords); })) {
      scored.emplace_back(1, 0, i);
      continue;
    }
    if (either([&](std::string_view q) { return words_begin_words(q, e.title); })) {
      // Of two titles that begin so, the one whose keywords answer too is
      // what was meant: "debris" is the debris signature before the moment
      // that shows debris among mixtures.
      const bool keywords_too = either([&](std::string_view q) { return words_begin_words(q, e.keywords); });
      scored.emplace_back(2, keywords_too ? 0 : 1, i);
      continue;
    }
    if (either([&](std::string_view q) { return words_begin_words(q, e.keywords); })) {
      scored.emplace_back(3, 0, i);
      continue;
    }
    SearchMatch m = label_matches_search_query(search, e.title);
    // Both spellings may match loosely; the one with the lower score stands for the entry.
    if (digits != search) {
      const SearchMatch d = label_matches_search_query(digits, e.title);
      if (d.matched && (!m.matched || d.score < m.score)) m = d;
    }
    if (m.matched) {
      scored.emplace_back(4, m.score, i);
      continue;
    }
    if (letters >= 3 && words_begin_words(search, e.description)) scored.emplace_back(5, 0, i);
  }
  // Tuples compare by tier, then score, then position. As positions are unique, equal matches come
  // out in catalogue order.
  std::stable_sort(scored.begin(), scored.end());
  std::vector<std::size_t> out;
  out.reserve(scored.size());
  for (const auto& s : scored) out.push_back(std::get<2>(s));
  return out;
}

// An entry whose category is not among the listed ones gets no section. `titles` runs parallel to
// `rows`, and apply_pending_move relies on it to hold the order on screen.
std::vector<CatalogueSection> catalogue_sections(std::span<const CommandEntry> catalogue,
                                                 std::span<const std::size_t> matches,
                                                 std::span<const std::string> layer_order) {
  std::vector<CatalogueSection> out;
  for (std::string_view category : kCatalogueCategories) {
    CatalogueSection section;
    section.category = category;
    for (std::size_t m : matches)
      if (catalogue[m].category == category) section.rows.push_back(m);
    if (section.rows.empty()) continue;
    if (section.rows.size() > 1)
      std::stable_sort(section.rows.begin(), section.rows.end(), [&](std::size_t a, std::size_t b) {
        return compare_catalogue_entries(layer_order, catalogue, a, b);
      });
    for (std::size_t r : section.rows) section.titles.push_back(catalogue[r].title);
    section.header = fmt::format("{}  ({})", category, section.rows.size());
    section.open_by_default = category == "Radar";
    out.push_back(std::move(section));
  }
  return out;
}

char32_t catalogue_icon_for(std::string_view title, std::string_view category) {
  const std::vector<char32_t> lower = lowercase_scalars(title);
  const std::u32string text(lower.begin(), lower.end());
  for (const auto& group : kCatalogueIconGroups)
    for (std::string_view k : group.keywords)
      if (!k.empty() && text.find(catalogue_u32(k)) != std::u32string::npos) return group.glyph;
  if (category == "Radar") return 0xEB08;
  if (category == "National") return 0xE288;
  if (category == "Severe") return 0xE4E0;
  if (category == "Obs") return 0xE5C6;
  if (category == "Models") return 0xE154;
  if (category == "Reference") return 0xE31A;
  return 0xE1D6;
}

// The result is an index into glossary_titles(), and the first term in that list that fits wins.
std::optional<std::uint64_t> find_glossary_acronym(std::string_view title) {
  const std::string upper = uppercase_text(title);
  const auto terms = glossary_titles();
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const std::string_view term = terms[i];
    // The acronym ends at the first space or em dash, whichever comes first; with neither, the
    // whole term is taken.
    const std::string_view acronym = term.substr(0, std::min(term.find(' '), term.find("\u2014")));
    if (acronym.size() < 3) continue;
    if (!std::all_of(acronym.begin(), acronym.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) continue;
    // A hit inside a longer word does not end the search: in "CAPES CAPE" the first hit fails on
    // the S after it and the second one counts.
    for (std::size_t at = upper.find(acronym); at != std::string::npos; at = upper.find(acronym, at + 1)) {
      const bool before_ok = at == 0 || !catalogue_ascii_alnum(upper[at - 1]);
      const std::size_t end = at + acronym.size();
      const bool after_ok = end >= upper.size() || !catalogue_ascii_alnum(upper[end]);
      if (before_ok && after_ok) return i;
    }
  }
  return std::nullopt;
}

EntryState entry_state(const CommandEntry& entry) {
  if (!entry.toggle_state) return EntryState::NotToggle;
  return *entry.toggle_state ? EntryState::On : EntryState::Off;
}

// Settles colours and offsets without drawing anything. An entry that is no toggle shares the grey
// look of a toggle that is off, but gets no dot.
CatalogueRowView catalogue_row_view(const CommandEntry& entry, const Rgb& accent) {
  CatalogueRowView v;
  const EntryState state = entry_state(entry);
  const CatalogueColour accent_c{accent[0], accent[1], accent[2], 255};
  v.glyph = catalogue_icon_for(entry.title, entry.category);
  if (state == EntryState::On) {
    v.title_colour = accent_c;
    v.tint = {255, 255, 255, 22};
    v.icon_colour = accent_c;
    v.dot = accent_c;
    CatalogueColour o{};
    // Alpha is scaled along with the colour, so the outline is both darker and more see-through; a
    // channel of 200 becomes 140.
    for (std::size_t i = 0; i < 4; ++i) o[i] = static_cast<std::uint8_t>(std::lround(accent_c[i] * 0.7));
    v.outline = o;
  } else {
    v.title_colour = {216, 216, 216, 255};
    v.tint = {255, 255, 255, 8};
    v.icon_colour = {150, 150, 150, 255};
    if (state == EntryState::Off) v.dot = CatalogueColour{90, 90, 90, 255};
  }
  const bool toggle = state != EntryState::NotToggle;
  v.shortcut = entry.shortcut;
  v.term = find_glossary_acronym(entry.title);
  // A toggle's dot sits 10 from the right edge, so the marker moves from 20 to 34 to leave it
  // room.
  v.marker_centre = toggle ? 34.0f : 20.0f;
  // The shortcut ends left of the marker's 18-point click area, 4 points apart.
  v.shortcut_right = v.term ? v.marker_centre + 13.0f : (toggle ? 22.0f : 8.0f);
  return v;
}

// 14 up and down covers the full height of a row at its least, 28 points.
bool catalogue_marker_takes_click(float x, float y, float mx, float my) {
  return std::fabs(x - mx) <= 9.0f && std::fabs(y - my) <= 14.0f;
}

// With titles A, B, C, C dropped on A gives C, A, B; a saved order of X, B then becomes X, C, A,
// B. The whole section is written out, so rows that were unlisted become listed too.
void apply_pending_move(std::span<const std::string> titles, std::optional<PendingMove>& move,
                        std::vector<std::string>& layer_order) {
  // The move is emptied before any test, so a rejected one cannot linger and be applied to a later
  // section.
  const std::optional<PendingMove> m = std::exchange(move, std::nullopt);
  if (!m) return;
  // A row dragged in from another category is not among `titles`, so the drop is ignored and rows
  // stay in their own section.
  if (m->dragged == m->target || std::find(titles.begin(), titles.end(), m->dragged) == titles.end()) return;
  std::vector<std::string> reordered;
  for (const auto& t : titles)
    if (t != m->dragged) reordered.push_back(t);
  const auto at = std::find(reordered.begin(), reordered.end(), m->target);
  reordered.insert(at, m->dragged);
  // Titles of other categories keep their order among themselves. Since rows are compared only
  // within a category, moving this one's block to the end changes no other section.
  std::erase_if(layer_order,
                [&](const std::string& t) { return std::find(titles.begin(), titles.end(), t) != titles.end(); });
  layer_order.insert(layer_order.end(), reordered.begin(), reordered.end());
}

// Draws and collects for one frame. The caller's order is read, not written, so a drop shows on
// screen once the caller passes the new order back in.
CatalogueListOutcome draw_layer_catalogue_list(std::span<const CommandEntry> catalogue, std::string_view search,
                                               std::span<const std::string> layer_order, const Rgb& accent,
                                               const std::function<void()>& layer_options) {
  CatalogueListOutcome out;
  const std::vector<std::size_t> matches = catalogue_matches(catalogue, search);
  if (matches.empty()) {
    ImGui::Dummy({0, 8});
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted("No matches.");
    note_last_item("No matches.");
    ImGui::PopStyleColor();
    return out;
  }
  // Search results are ranked by match, so the rows are not draggable here and take no drops.
  if (!search.empty()) {
    for (std::size_t m : matches) {
      catalogue_take_row_result(draw_catalogue_row(catalogue, m, accent, false, nullptr), catalogue[m], out.action);
      ImGui::Dummy({0, 2});
    }
    return out;
  }
  // A copy to edit while the sections still follow the order that came in.
  std::vector<std::string> order(layer_order.begin(), layer_order.end());
  std::optional<PendingMove> pending;
  for (const CatalogueSection& section : catalogue_sections(catalogue, matches, layer_order)) {
    // ImGui builds the id from the part after "###", so a header keeps its open state when the
    // count in its text changes.
    const std::string header = fmt::format("{}###cat{}", section.header, section.category);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(accent[0], accent[1], accent[2], 255));
    const bool open =
        ImGui::CollapsingHeader(header.c_str(), section.open_by_default ? ImGuiTreeNodeFlags_DefaultOpen : 0);
    ImGui::PopStyleColor();
    note_last_item(section.header);
    if (open)
      for (std::size_t r : section.rows) {
        catalogue_take_row_result(draw_catalogue_row(catalogue, r, accent, true, &pending), catalogue[r],
                                  out.action);
        ImGui::Dummy({0, 2});
      }
    // The options belong to the Radar section and are drawn even when its rows are folded away;
    // with no Radar rows there is no section and no options.
    if (section.category == "Radar") {
      ImGui::Dummy({0, 2});
      const bool options_open = ImGui::CollapsingHeader("Layer options");
      note_last_item("Layer options");
      if (options_open && layer_options) layer_options();
      ImGui::Dummy({0, 2});
    }
    // Run right after the section that held the drop target, as its titles are the ones the move
    // has to be checked against.
    apply_pending_move(section.titles, pending, order);
  }
  // A drop that leaves the list equal to the one passed in is not reported, so a set `layer_order`
  // means a real change.
  if (!std::equal(order.begin(), order.end(), layer_order.begin(), layer_order.end()))
    out.layer_order = std::move(order);
  return out;
}

}  // namespace gustline
