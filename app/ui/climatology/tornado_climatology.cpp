/*
 * Builds the page as text first and draws it afterwards: tornado_climatology_view turns the inputs
 * into strings and flags, and tornado_climatology_body puts them on screen. The tornado half and
 * the warning history half are decided separately, so one can be loading or failed while the other
 * is complete. The body takes the tracks beside the view because the CSV needs the whole list,
 * while the view holds text for the first fifty.
 */
#include "app/ui/climatology/tornado_climatology.hpp"

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

void climatology_weak(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
}

}  // namespace

TornadoClimatologyView tornado_climatology_view(const TornadoClimatologyInputs& in) {
  TornadoClimatologyView v;
  if (in.point) v.header = fmt::format("Within 25 mi of {:.3f}, {:.3f}", in.point->first, in.point->second);
  v.loading = in.tornadoes_loading;
  // Loading wins over an error, so an error still held during a new load stays hidden. In both
  // cases the summary, ratings and lines stay empty.
  if (!v.loading && in.tornado_error) v.error = fmt::format("Load failed: {}", *in.tornado_error);
  if (!v.loading && !v.error) {
    v.summary = fmt::format("{} tornadoes on record", in.tornadoes.size());
    std::array<std::size_t, 7> counts{};
    for (const auto& t : in.tornadoes) {
      // A negative rating wraps to a large unsigned value, -1 to 255, so the single test against 5
      // sends it to slot 6, "Unk"; a 3 stays in slot 3.
      const auto rating = static_cast<std::uint8_t>(t.mag);
      ++counts[rating <= 5 ? rating : 6];
    }
    static constexpr std::array<const char*, 7> kNames = {"EF0", "EF1", "EF2", "EF3", "EF4", "EF5", "Unk"};
    // Zero counts get a card too, so the row has the same seven cards for every point.
    for (std::size_t i = 0; i < counts.size(); ++i) v.ratings.push_back({kNames[i], fmt::format("{}", counts[i])});
    // With 63 tracks this lists 50 and the line after it says 13 more; with exactly 50 there is no
    // such line.
    for (std::size_t i = 0; i < in.tornadoes.size() && i < kClimatologyListed; ++i) {
      const auto& t = in.tornadoes[i];
      const std::string rating = t.mag < 0 ? std::string("EF?") : fmt::format("EF{}", t.mag);
      v.lines.push_back(fmt::format("{}  {}  start {:.2f},{:.2f}", t.year, rating, t.slat, t.slon));
    }
    if (in.tornadoes.size() > kClimatologyListed)
      v.more = fmt::format("… and {} more", in.tornadoes.size() - kClimatologyListed);
  }
  // A null history has two meanings, and the pending flag tells them apart: a reply still awaited
  // shows the loading row, otherwise the note says there is none.
  if (!in.history) {
    if (in.history_pending)
      v.history_loading = true;
    else
      v.history_note = "Warning history unavailable.";
  } else if (in.history->total_warnings == 0 && in.history->undated_warnings == 0) {
    // Both totals must be zero to get here: 0 dated and 3 undated warnings still produce cards,
    // with "Warnings" reading 3.
    v.history_note = "No warnings on record here.";
  } else {
    const auto& h = *in.history;
    v.history_cards.push_back({"Warnings", fmt::format("{}", h.total_warnings + h.undated_warnings)});
    if (h.first_year) v.history_cards.push_back({"Since", fmt::format("{}", *h.first_year)});
    if (h.busiest_year)
      v.history_cards.push_back({"Busiest year", fmt::format("{} ({})", h.busiest_year->first, h.busiest_year->second)});
    if (h.worst_day) {
      const auto& d = h.worst_day->first;
      // The casts give fmt plain numbers to pad with zeros, so 7 March 1998 reads 1998-03-07.
      v.history_cards.push_back({"Worst day", fmt::format("{:04}-{:02}-{:02} ({})", static_cast<int>(d.year()),
                                                          static_cast<unsigned>(d.month()),
                                                          static_cast<unsigned>(d.day()), h.worst_day->second)});
    }
    // Takes the names in the order the history gives them; nothing is sorted here.
    for (std::size_t i = 0; i < h.by_name.size() && i < kClimatologyTopEvents; ++i)
      v.top_events.push_back(fmt::format("{} × {}", h.by_name[i].second, h.by_name[i].first));
  }
  return v;
}

void show_tornado_loading_line() {
  ui_spinner();
  ImGui::SameLine();
  // The literal is split before 2022 because a hex escape takes in every hex digit that follows:
  // unsplit, \x93 would swallow the year.
  ImGui::TextUnformatted("Loading SPC tornado database (1950\xE2\x80\x93" "2022)\xE2\x80\xA6");
  note_last_item("Loading SPC tornado database (1950\xE2\x80\x93" "2022)\xE2\x80\xA6");
}

std::optional<CsvExportRequest> show_tornado_count_row(const std::string& summary,
                                                       std::span<const dezova::TornadoTrack> tornadoes) {
  // Lowers the text to the baseline of framed widgets, so it lines up with the buttons on the same
  // row; it has to come before the text.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(summary.c_str());
  note_last_item(summary);
  // The callback writes the full span, not the shortened list on screen.
  return show_csv_export_buttons_at_row_end(kTornadoCsv, [&] { return write_tornado_csv(tornadoes); });
}

std::optional<CsvExportRequest> tornado_climatology_body(const TornadoClimatologyView& v,
                                                         std::span<const dezova::TornadoTrack> tornadoes) {
  std::optional<CsvExportRequest> out;
  if (v.header) ImGui::TextUnformatted(v.header->c_str());
  if (v.loading) {
    show_tornado_loading_line();
  } else if (v.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 90, 90, 255));
    // Position 0 wraps at the window's right edge, so a long error message is not cut off.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(v.error->c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  } else {
    out = show_tornado_count_row(v.summary, tornadoes);
    show_value_cards(v.ratings);
    ImGui::Separator();
    // Width 0 fills the window and the height is fixed, so a long list scrolls inside its own box
    // and the history below keeps its place. EndChild is due whatever BeginChild returns.
    ImGui::BeginChild("tornado list", {0, 180});
    for (const auto& line : v.lines) ImGui::TextUnformatted(line.c_str());
    if (v.more) ImGui::TextUnformatted(v.more->c_str());
    ImGui::EndChild();
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Warning history");
  climatology_weak("How often this spot's county has been warned (IEM, 1986\xE2\x80\x93present).");
  if (v.history_loading) {
    ui_spinner();
    ImGui::SameLine();
    ImGui::TextUnformatted("Loading warning history\xE2\x80\xA6");
  }
  if (v.history_note) climatology_weak(*v.history_note);
  if (!v.history_cards.empty()) show_value_cards(v.history_cards);
  for (const auto& line : v.top_events) ImGui::TextUnformatted(line.c_str());
  return out;
}

}  // namespace gustline
