/*
 * Draws the option rows of the layers that are switched on and works out what the user changed.
 * draw_layer_options asks visible_layer_option_groups for the sections, lets the rows write into a
 * working copy of the values, holds that copy to its ranges, and compares it with the view to form
 * the edit. Work the caller must do beyond storing values, such as refetching a grid, travels
 * separately in the requests. The small text functions supply the notes and valid-time lines shown
 * in those sections or passed in through the view.
 */
#include "app/ui/panel/layer_options.hpp"
#include "app/pane/overlays/model_diff_fields.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/time_labels.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "base/clock.hpp"
#include "dezova/feeds/models/contour_fields.hpp"

namespace gustline {
namespace {


// One entry of a choice row: the value a click stores, the label that is drawn and recorded, and
// an optional tooltip. The tip is a bare pointer, so its text must outlive the row; string
// literals do.
template <class T>
struct LayerChoice {
  T value;
  std::string label;
  const char* tip = nullptr;
};

// A caption, then one selectable label per value; the current one selected.
// A click on another stores it. Recorded as "<caption> <label>".
template <class T>
bool layer_choice_row(const char* caption, T& value, const std::vector<LayerChoice<T>>& choices, bool wrap,
                      std::optional<T> shown = std::nullopt) {
  ImGui::TextUnformatted(caption);
  bool changed = false;
  const T current = shown.value_or(value);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const auto& c = choices[i];
    const ImVec2 size = ImGui::CalcTextSize(c.label.c_str());
    ImGui::SameLine();
    // SameLine has already placed the cursor after the previous item. If the label would cross the
    // right edge the row goes on below: at 180 with a width of 30 and an edge at 200, 210 is too
    // far.
    if (wrap && ImGui::GetCursorPosX() + size.x > ImGui::GetWindowContentRegionMax().x) ImGui::NewLine();
    // Caption and index go into the ID behind ##, since several rows offer the same labels, such
    // as "Off" and "D1".
    const std::string id = fmt::format("{}##{}{}", c.label, caption, i);
    const bool selected = current == c.value;
    // A click on the label already selected counts as no change, so it triggers no reload.
    if (ImGui::Selectable(id.c_str(), selected, 0, size) && !selected) {
      value = c.value;
      changed = true;
    }
    note_last_item(fmt::format("{} {}", caption, c.label));
    if (c.tip) hover_text(c.tip);
  }
  return changed;
}

// The stored value is the day number itself, with 0 for off: 3 days give Off, D1, D2 and D3.
std::vector<LayerChoice<std::uint8_t>> layer_day_choices(int days) {
  std::vector<LayerChoice<std::uint8_t>> out{{0, "Off"}};
  for (int d = 1; d <= days; ++d) out.push_back({static_cast<std::uint8_t>(d), fmt::format("D{}", d)});
  return out;
}

// The number becomes both value and label, so 30 with the suffix "m" stores 30 and reads "30m".
// The values must fit T, because the cast does not check them.
template <class T>
std::vector<LayerChoice<T>> layer_count_choices(std::initializer_list<int> values, std::string_view suffix) {
  std::vector<LayerChoice<T>> out;
  for (int v : values) out.push_back({static_cast<T>(v), fmt::format("{}{}", v, suffix)});
  return out;
}

void layer_sub_heading(const char* text) {
  ImGui::Dummy({0, 4});
  ImGui::TextUnformatted(text);
}

void layer_muted_note(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0);
  // Passing both ends means that the view need not be null-terminated.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  note_last_item(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

bool layer_checkbox(const char* label, bool& value, const char* tip = nullptr) {
  const bool changed = ui_checkbox(label, &value);
  if (tip) hover_text(tip);
  return changed;
}

// A slider recorded under its text; the value held to the range after it.
bool layer_slider_float(const char* text, const char* id, float& value, float lo, float hi, const char* format,
                        const char* tip = nullptr) {
  const std::string label = fmt::format("{}##{}", text, id);
  const bool changed = ImGui::SliderFloat(label.c_str(), &value, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
  note_last_item(text);
  if (tip) hover_text(tip);
  // AlwaysClamp limits what the user enters; this also corrects a value that came in out of range,
  // and turns one that is not finite into lo. Such a correction is not reported by the return
  // value, but the final comparison in draw_layer_options still finds it.
  value = clamp_layer_value(value, lo, hi, lo);
  return changed;
}

}  // namespace

double clamp_layer_value(double v, double lo, double hi, double fallback) {
  // Has to come first: std::clamp compares, and comparisons with NaN are false, so NaN would pass
  // straight through. Infinity takes the fallback too, not the nearer end: for 0 to 5000 with
  // fallback 230, 7000 gives 5000 but infinity gives 230.
  if (!std::isfinite(v)) return std::clamp(fallback, lo, hi);
  return std::clamp(v, lo, hi);
}

// Brings a complete set of values into the ranges the rows offer. Out-of-range numbers go to the
// nearest limit, while floating-point values that are not finite go back to a default.
void hold_layer_option_ranges(LayerOptionValues& v) {
  // A default-constructed tuning supplies the detector fallbacks, so the defaults are not repeated
  // here.
  const dezova::DetectorTuning d{};
  v.spotter_range_km = clamp_layer_value(v.spotter_range_km, 0, 5000, 230);
  v.etop_dbz = static_cast<float>(clamp_layer_value(v.etop_dbz, 5, 50, 18.5));
  v.detectors.tbss_core_dbz = static_cast<float>(clamp_layer_value(v.detectors.tbss_core_dbz, 50, 70, d.tbss_core_dbz));
  v.detectors.zdr_min_db = static_cast<float>(clamp_layer_value(v.detectors.zdr_min_db, 0.5, 3.0, d.zdr_min_db));
  v.detectors.zdr_min_depth_km = clamp_layer_value(v.detectors.zdr_min_depth_km, 0.5, 3.0, d.zdr_min_depth_km);
  v.detectors.glm_fed_cell_deg = clamp_layer_value(v.detectors.glm_fed_cell_deg, 0.02, 0.2, d.glm_fed_cell_deg);
  v.detectors.glm_fed_window_min = std::clamp<std::int64_t>(v.detectors.glm_fed_window_min, 5, 30);
  // Capped first, then rounded down to a three-hour step by integer division: 100 becomes 99, and
  // 125 becomes 120.
  v.global_forecast_hour = static_cast<std::uint16_t>(std::min<int>(v.global_forecast_hour, 120) / 3 * 3);
  v.future_radar_hour = std::min<std::uint8_t>(v.future_radar_hour, 18);
  // The day limits here match the number of day labels that the rows offer through
  // layer_day_choices.
  v.spc_outlook_day = std::min<std::uint8_t>(v.spc_outlook_day, 8);
  v.spc_hazard = std::min<std::uint8_t>(v.spc_hazard, 3);
  v.rainfall_outlook_day = std::min<std::uint8_t>(v.rainfall_outlook_day, 3);
  v.winter_impacts_day = std::min<std::uint8_t>(v.winter_impacts_day, 3);
}

// The order of the add calls is the order on screen. It also matters for the logic: Environment
// has to come before Contours, so that the contour list is built from a model picked in the same
// frame.
std::vector<LayerOptionGroup> visible_layer_option_groups(const LayerOptionsView& v) {
  using G = LayerOptionGroup;
  const auto has = [&](std::initializer_list<GridOverlayKind> kinds) {
    return std::ranges::any_of(kinds, [&](GridOverlayKind k) { return v.fields.contains(k); });
  };
  // The satellite lightning options serve two layers, so either of them brings up both GoesWest
  // and FlashDensity.
  const bool glm = v.glm || has({GridOverlayKind::GlmFed});
  std::vector<G> out;
  const auto add = [&](bool on, G g) {
    if (on) out.push_back(g);
  };
  add(has({GridOverlayKind::GlobalMslp, GridOverlayKind::GlobalHeight500, GridOverlayKind::GlobalTemp2m, GridOverlayKind::GlobalWind10m, GridOverlayKind::GlobalPrecip}), G::GlobalModel);
  add(has({GridOverlayKind::ModelDiff}), G::ModelDiff);
  add(has({GridOverlayKind::Lightning}), G::Lightning);
  add(glm, G::GoesWest);
  add(v.spotters, G::Spotters);
  // The groups added with true are shown even while their layer is off, because the layer is
  // switched on from the row itself.
  add(true, G::SpcOutlook);
  add(true, G::RainfallOutlook);
  add(true, G::WinterImpacts);
  add(true, G::Environment);
  add(true, G::Contours);
  add(has({GridOverlayKind::Rotation}), G::RotationTracks);
  add(has({GridOverlayKind::HailSwath}), G::HailSwaths);
  add(has({GridOverlayKind::Mosaic}), G::Mosaic);
  add(has({GridOverlayKind::Hrrr}), G::FutureRadar);
  add(has({GridOverlayKind::Cape}), G::Cape);
  add(has({GridOverlayKind::Srh}), G::Helicity);
  add(v.cells, G::StormCells);
  add(v.nowcast, G::Nowcast);
  add(v.alerts, G::NwsAlerts);
  add(v.tropical, G::Tropical);
  add(has({GridOverlayKind::SnowAnalysis}), G::SnowAnalysis);
  add(has({GridOverlayKind::VilLocal, GridOverlayKind::VilDensity, GridOverlayKind::EtopLocal}), G::DerivedProducts);
  add(v.tbss, G::HailSpike);
  add(v.zdr_columns, G::ZdrColumns);
  add(glm, G::FlashDensity);
  // One reset button serves the three detector sections, and appears as soon as one of them does.
  add(v.tbss || v.zdr_columns || glm, G::ResetDetectors);
  add(has({GridOverlayKind::Vil, GridOverlayKind::EchoTops, GridOverlayKind::Hca}), G::Level3Grids);
  return out;
}

std::string model_diff_explanation(std::uint8_t field) {
  const ModelDiffField& r = model_diff_field(field);
  return fmt::format("{} minus {}, in {}. Red = {} higher, blue = {}, higher; where they agree, nothing is drawn.", r.first,
                     r.second, r.unit, r.first, r.second);
}

std::optional<std::string> model_diff_valid_line(std::uint8_t diff_field,
                                                 const std::optional<std::pair<std::string, std::string>>& times) {
  if (!times) return std::nullopt;
  // The times are compared as text, so they count as equal when they would read the same to the
  // user.
  if (times->first == times->second) return "Both valid " + times->first + ".";
  const ModelDiffField& r = model_diff_field(diff_field);
  return fmt::format("\u26a0 {} valid {}, {} valid {} \u2014 not the same time.", r.first, times->first, r.second,
                     times->second);
}

// Splits a description at the first minus sign with a space on either side. The sign is U+2212 and
// not the ASCII hyphen, so hyphens inside a time do not split it: "12Z − 18Z" gives "12Z" and
// "18Z".
std::optional<std::pair<std::string, std::string>> model_diff_valid_times(std::string_view description) {
  constexpr std::string_view kSeparator = " \u2212 ";
  const auto at = description.find(kSeparator);
  // Refuses a missing separator and one at either end, so both halves of a returned pair hold some
  // text.
  if (at == std::string_view::npos || at == 0 || at + kSeparator.size() >= description.size()) return std::nullopt;
  return std::pair(std::string(description.substr(0, at)), std::string(description.substr(at + kSeparator.size())));
}

std::optional<std::string> future_radar_valid_label(std::optional<base::SysTime> run, std::optional<base::SysTime> valid,
                                                    std::uint8_t hour, const date::time_zone* zone) {
  // Both times are needed to tell which hour the field on screen belongs to. Their difference is
  // floored to minutes before the comparison: for hour 3 and a run at 12:00, a valid time of
  // 15:00:40 passes and 15:01 does not.
  if (!run || !valid) return std::nullopt;
  // A field of another hour is still on screen while the chosen one loads.
  if (std::chrono::floor<std::chrono::minutes>(*valid - *run) != std::chrono::hours(hour)) return std::nullopt;
  return format_local_time_label(std::chrono::floor<std::chrono::seconds>(*valid), zone);
}

std::string future_radar_valid_line(std::uint8_t hour, std::string_view valid) {
  return fmt::format("FORECAST +{}h \u2014 valid {}", hour, valid);
}

std::vector<ContourField> list_contour_field_choices(std::uint8_t environment_model) {
  std::vector<ContourField> out;
  // Walks the enumerators by number, which relies on them running from 0 to StpEff without gaps. A
  // field added after StpEff would not be offered until this bound moves.
  for (int i = 0; i <= static_cast<int>(ContourField::StpEff); ++i) {
    const auto f = static_cast<ContourField>(i);
    // Stp is offered for environment model 0 alone; apply_environment_change keeps the stored
    // choice in step with this rule.
    if (f == ContourField::Stp && environment_model != 0) continue;
    out.push_back(f);
  }
  return out;
}

// Follows up a change of environment model. It needs the value from before the row was drawn,
// since the row writes into v directly, and it does nothing when the two are equal.
void apply_environment_change(std::uint8_t before, LayerOptionValues& v, LayerOptionRequests& r) {
  if (v.environment_model == before) return;
  r.refetch.push_back(GridOverlayKind::Cape);
  r.refetch.push_back(GridOverlayKind::Srh);
  // Otherwise the stored contour field would be one that the list no longer offers for this model.
  if (v.environment_model != 0 && v.contour_field == ContourField::Stp) v.contour_field = ContourField::Off;
  r.layers_changed = true;
}

std::string_view layer_option_name(LayerOption option) {
  switch (option) {
#define GUSTLINE_LAYER_OPTION_CASE(name) \
  case LayerOption::name:                \
    return #name;
    // The field list expands to one case per option, each returning the member's own name, so an
    // option added to the list is named here as well.
    GUSTLINE_LAYER_OPTION_FIELDS(GUSTLINE_LAYER_OPTION_CASE)
#undef GUSTLINE_LAYER_OPTION_CASE
  }
  // Reached when a number outside the enumeration was cast to LayerOption; the name is then empty.
  return {};
}

// The edit carries the full set of edited values together with the list of options that differ, so
// the caller can apply just those. Equal sets give no edit at all.
std::optional<LayerOptionsEdit> layer_options_edit_between(const LayerOptionValues& drawn_from,
                                                           const LayerOptionValues& edited) {
  LayerOptionsEdit edit{{}, edited};
#define GUSTLINE_LAYER_OPTION_DIFF(name) \
  if (edited.name != drawn_from.name) edit.changed.push_back(LayerOption::name);
  GUSTLINE_LAYER_OPTION_FIELDS(GUSTLINE_LAYER_OPTION_DIFF)
#undef GUSTLINE_LAYER_OPTION_DIFF
  if (edit.changed.empty()) return std::nullopt;
  return edit;
}

LayerOptionsOutcome draw_layer_options(const LayerOptionsView& view) {
  using G = LayerOptionGroup;
  LayerOptionsOutcome out;
  // The rows edit a working copy; what differs from the view is the edit.
  LayerOptionValues working = view.values;
  // The short name refers to the working copy, so the rows below never write to the view.
  LayerOptionValues& v = working;
  LayerOptionRequests& r = out.requests;
  bool changed = false;
  for (const G group : visible_layer_option_groups(view)) {
    // Keeps equal labels in different groups apart: the first Window choice of both the rotation
    // tracks and the hail swaths builds the ID "30m##Window:0".
    ImGui::PushID(static_cast<int>(group));
    switch (group) {
      case G::GlobalModel: {
        changed |= layer_choice_row<std::uint8_t>("Global model:", v.global_model, {{0, "GFS"}, {1, "ECMWF"}}, false);
        ImGui::TextUnformatted("Forecast hour:");
        ImGui::SameLine();
        // The slider counts three-hour steps, so a drag cannot land between forecast hours: step 8
        // is 24 h and step 40 is 120 h. Its own number is hidden by the empty format, and the hour
        // is written beside it instead.
        int step = v.global_forecast_hour / 3;
        if (ImGui::SliderInt("##forecast hour", &step, 0, 40, "", ImGuiSliderFlags_AlwaysClamp)) {
          v.global_forecast_hour = static_cast<std::uint16_t>(std::clamp(step, 0, 40) * 3);
          changed = true;
        }
        note_last_item("Forecast hour:");
        hover_text("Three-hourly out to five days, from the newest complete cycle");
        ImGui::SameLine();
        const std::string hour = fmt::format("{} h", v.global_forecast_hour);
        ImGui::TextUnformatted(hour.c_str());
        break;
      }
      case G::ModelDiff: {
        std::vector<LayerChoice<std::uint8_t>> fields;
        // The stored codes are not row positions: after 3 the list goes on with 5, so the fifth
        // label stores 5.
        for (std::uint8_t code : {0, 1, 2, 3, 5, 6}) fields.push_back({code, std::string(model_diff_field(code).name)});
        changed |= layer_choice_row("Difference:", v.diff_field, fields, true);
        layer_muted_note(model_diff_explanation(v.diff_field));
        if (const auto line = model_diff_valid_line(v.diff_field, view.diff_valid_times)) layer_muted_note(*line);
        break;
      }
      case G::Lightning:
        changed |= layer_choice_row("CG density window:", v.lightning_minutes,
                                    layer_count_choices<std::uint16_t>({1, 5, 15, 30}, "m"), false);
        layer_muted_note("NLDN = cloud-to-ground only; GLM = total lightning (optical, in-cloud included).");
        break;
      case G::GoesWest:
        changed |= layer_checkbox("Include GOES-West", v.glm_goes_west,
                                  "Adds GOES-18 so the Pacific and the west coast are covered too");
        break;
      case G::Spotters: {
        ImGui::TextUnformatted("Spotters within:");
        ImGui::SameLine();
        // DragScalar reads its limits through untyped pointers, so they must be doubles like the
        // value. Its result is not used; a new range reaches the caller through the edit, without
        // setting layers_changed.
        const double lo = 0, hi = 5000;
        ImGui::SetNextItemWidth(120);
        ImGui::DragScalar("##spotters within", ImGuiDataType_Double, &v.spotter_range_km, 10.0f, &lo, &hi,
                          "%.0f km", ImGuiSliderFlags_AlwaysClamp);
        note_last_item("Spotters within:");
        hover_text("Distance from the active radar. 0 draws the whole national feed.");
        v.spotter_range_km = clamp_layer_value(v.spotter_range_km, lo, hi, 230);
        break;
      }
      case G::SpcOutlook:
        changed |= layer_choice_row("SPC Outlook:", v.spc_outlook_day, layer_day_choices(8), true);
        // The hazard row is offered for day 1 alone. A hazard picked earlier stays stored while
        // another day is shown.
        if (v.spc_outlook_day == 1) {
          ImGui::Indent();
          if (layer_choice_row<std::uint8_t>("Hazard:", v.spc_hazard,
                                             {{0, "Categorical"}, {1, "Tornado"}, {2, "Wind"}, {3, "Hail"}}, false)) {
            r.spc_outlook_changed = true;
            changed = true;
          }
          ImGui::Unindent();
        }
        break;
      case G::RainfallOutlook:
        if (layer_choice_row("Rainfall outlook:", v.rainfall_outlook_day, layer_day_choices(3), false)) {
          r.rainfall_outlook_changed = true;
          changed = true;
        }
        break;
      case G::WinterImpacts:
        if (layer_choice_row("Winter impacts:", v.winter_impacts_day, layer_day_choices(3), false)) {
          r.winter_outlook_changed = true;
          changed = true;
        }
        break;
      case G::Environment: {
        // Saved before the row is drawn, because a click overwrites the model in place.
        const std::uint8_t before = v.environment_model;
        // A stored model the row does not offer shows no choice selected.
        layer_choice_row<std::uint8_t>(
            "Environment:", v.environment_model,
            {{0, "HRRR 3 km", "HRRR forecast model, 3 km grid (analysis at F+0)"},
             {1, "RAP analysis", "RAP f00 observed analysis, 13 km grid — coarser, but what is, not what's forecast"},
             {3, "NAM 3 km nest",
              "The NAM's 3 km CONUS nest — a second convection-allowing opinion on its own dynamical core, run "
              "every six hours"}},
            true);
        apply_environment_change(before, v, r);
        changed |= r.layers_changed;
        break;
      }
      case G::Contours: {
        const auto choices = list_contour_field_choices(v.environment_model);
        std::vector<std::string_view> labels;
        for (const ContourField f : choices) labels.push_back(dezova::contour_kind_label(f));
        // A plain array because std::vector<bool> packs its bits and cannot back a span of bool.
        // Its 14 slots must be enough for the list from list_contour_field_choices, as the loop
        // below indexes it without a check.
        std::array<bool, 14> picked{};
        for (std::size_t i = 0; i < choices.size(); ++i) picked[i] = choices[i] == v.contour_field;
        const std::string preview(dezova::contour_kind_label(v.contour_field));
        // The combo returns a position in the list, not a field number. The two differ once Stp
        // has been left out, so the position is looked up in choices.
        if (const auto at = ui_combo_list("Contours", preview.c_str(), labels,
                                          std::span<const bool>(picked.data(), choices.size())))
          v.contour_field = choices[*at];
        hover_text("Draw a surface field as labeled contour lines (f00)");
        break;
      }
      case G::RotationTracks: {
        layer_sub_heading("Rotation tracks");
        const auto before = v.rotation_window_min;
        layer_choice_row("Window:", v.rotation_window_min, layer_count_choices<std::uint16_t>({30, 60, 120}, "m"),
                         false);
        // A new window needs new data, so the grid is requested again. The row does not set
        // layers_changed.
        if (v.rotation_window_min != before) r.refetch.push_back(GridOverlayKind::Rotation);
        break;
      }
      case G::HailSwaths: {
        layer_sub_heading("Hail swaths");
        const auto before = v.hail_swath_window_min;
        layer_choice_row<std::uint16_t>("Window:", v.hail_swath_window_min,
                                        {{30, "30m"}, {60, "1h"}, {120, "2h"}, {360, "6h"}, {1440, "24h"}}, true);
        if (v.hail_swath_window_min != before) r.refetch.push_back(GridOverlayKind::HailSwath);
        break;
      }
      case G::Mosaic:
        layer_sub_heading("Radar mosaic");
        layer_muted_note(view.mosaic_note);
        break;
      case G::FutureRadar: {
        layer_sub_heading("Future radar");
        // SliderInt needs an int to write to, so the one-byte hour is widened here and narrowed
        // again on a change.
        int hour = v.future_radar_hour;
        if (ImGui::SliderInt("F+ hr##future radar", &hour, 0, 18, "%d", ImGuiSliderFlags_AlwaysClamp))
          v.future_radar_hour = static_cast<std::uint8_t>(std::clamp(hour, 0, 18));
        note_last_item("F+ hr");
        if (view.future_radar_valid) {
          // The hour the valid time was found for, even while the slider moves.
          const std::string line = future_radar_valid_line(view.values.future_radar_hour, *view.future_radar_valid);
          ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 170, 60, 255));
          ui_wrapped_label(line);
          ImGui::PopStyleColor();
        } else {
          layer_muted_note("loading forecast\u2026");
        }
        break;
      }
      case G::Cape: {
        layer_sub_heading("CAPE");
        const auto before = v.cape_parcel;
        layer_choice_row<std::uint8_t>("Parcel:", v.cape_parcel, {{0, "SB"}, {1, "ML"}}, false);
        if (v.cape_parcel != before) r.refetch.push_back(GridOverlayKind::Cape);
        break;
      }
      case G::Helicity: {
        layer_sub_heading("Storm-relative helicity");
        const auto before = v.srh_depth_km;
        layer_choice_row<std::uint8_t>("Depth:", v.srh_depth_km, {{1, "0–1 km"}, {3, "0–3 km"}}, false);
        // The depth decides which grid is needed, so a change requests the helicity field again.
        if (v.srh_depth_km != before) r.refetch.push_back(GridOverlayKind::Srh);
        break;
      }
      case G::StormCells:
        layer_sub_heading("Storm cells");
        // Neither result is collected: a change to these switches reaches the caller through the
        // edit, without layers_changed.
        layer_checkbox("SCIT forecast tracks", v.scit_tracks, "15/30/45/60-min projected storm positions");
        layer_checkbox("Arrival-time cones", v.arrival_cones, "Project cell motion forward + ETA to your saved markers");
        break;
      case G::Nowcast:
        layer_sub_heading("Nowcast");
        layer_choice_row("Lead:", v.nowcast_lead_min,
                         layer_count_choices<std::uint8_t>({15, 30, 45, 60, 90, 120}, "m"), true);
        // Of the leads offered above, 60, 90 and 120 minutes bring up the note.
        if (v.nowcast_lead_min >= 46)
          layer_muted_note(
              "Past 45 minutes this is extrapolation, not forecasting — it moves the echo that exists and cannot "
              "grow or decay it. HRRR future radar is the model answer for an hour or more.");
        break;
      case G::NwsAlerts: {
        layer_sub_heading("NWS Alerts");
        constexpr std::array<const char*, 6> kNames = {"Tornado", "Severe Tstm", "Flood", "Winter", "Marine", "Other"};
        // The position in kNames is the index into alert_filter, so changing the order of the
        // names would attach them to other filters.
        for (std::size_t i = 0; i < kNames.size(); ++i) changed |= layer_checkbox(kNames[i], v.alert_filter[i]);
        break;
      }
      case G::Tropical: {
        layer_sub_heading("Tropical");
        // "Off" while the flag is off; a threshold only while it is on.
        std::uint8_t shown = v.tropical_wind_on ? v.tropical_wind_kt : 0;
        constexpr const char* kTip = "How far out the forecast wind of that strength reaches";
        if (layer_choice_row<std::uint8_t>("Wind field:", shown,
                                           {{0, "Off"}, {34, "34 kt", kTip}, {50, "50 kt", kTip}, {64, "64 kt", kTip}},
                                           true)) {
          v.tropical_wind_on = shown != 0;
          if (shown != 0) v.tropical_wind_kt = shown;
          changed = true;
        }
        changed |= layer_checkbox("Potential storm surge", v.storm_surge,
                                  "How deep water could get above ground if the peak surge arrives at high tide");
        break;
      }
      case G::SnowAnalysis:
        layer_sub_heading("Snowfall analysis");
        changed |= layer_choice_row("Window:", v.snow_analysis_window_h,
                                    layer_count_choices<std::uint16_t>({6, 24, 48, 72}, "h"), false);
        break;
      case G::DerivedProducts:
        layer_sub_heading("Derived products");
        changed |= layer_slider_float("Echo top:", "etop", v.etop_dbz, 5, 50, "%.1f dBZ",
                                      "Reflectivity that counts as the storm top (18.5 = NWS EET)");
        break;
      case G::HailSpike:
        layer_sub_heading("Hail spike (TBSS)");
        layer_slider_float("Core", "tbss", v.detectors.tbss_core_dbz, 50, 70, "%.1f dBZ",
                           "How strong the core must be before a spike behind it is looked for");
        break;
      case G::ZdrColumns: {
        layer_sub_heading("ZDR columns");
        layer_slider_float("Minimum ZDR", "zdr", v.detectors.zdr_min_db, 0.5f, 3.0f, "%.2f dB");
        // The slider edits a float copy of a double. Copying it back just on a change matters: an
        // untouched value would otherwise pick up float rounding and be reported as an edit.
        float depth = static_cast<float>(v.detectors.zdr_min_depth_km);
        if (layer_slider_float("Depth above freezing", "zdr depth", depth, 0.5f, 3.0f, "%.2f km"))
          v.detectors.zdr_min_depth_km = depth;
        break;
      }
      case G::FlashDensity: {
        layer_sub_heading("Flash-extent density");
        // As with the depth above, the double is left alone until the slider moves; 0.05 passed
        // through a float would no longer compare equal.
        float cell = static_cast<float>(v.detectors.glm_fed_cell_deg);
        if (layer_slider_float("Cell size", "fed cell", cell, 0.02f, 0.2f, "%.3f°", "Grid resolution: 0.05° is about 5 km"))
          v.detectors.glm_fed_cell_deg = cell;
        // Clamped while still 64 bits wide, so that a large stored number cannot be cut to a wrong
        // one by the cast to int.
        int window = static_cast<int>(std::clamp<std::int64_t>(v.detectors.glm_fed_window_min, 5, 30));
        if (ImGui::SliderInt("Window##fed window", &window, 5, 30, "%d min", ImGuiSliderFlags_AlwaysClamp))
          v.detectors.glm_fed_window_min = std::clamp(window, 5, 30);
        note_last_item("Window");
        layer_muted_note("Takes effect on the next flash-density refresh.");
        break;
      }
      case G::ResetDetectors:
        // Replaces the whole tuning, so thresholds whose sections are not on screen go back to
        // their defaults as well.
        if (ui_button("Reset detector thresholds")) v.detectors = dezova::DetectorTuning{};
        break;
      case G::Level3Grids: {
        layer_sub_heading("Level 3 grids");
        const std::string site = "Site: " + (view.site.empty() ? std::string("—") : view.site);
        ImGui::TextUnformatted(site.c_str());
        break;
      }
    }
    ImGui::PopID();
  }
  // Runs before the comparison below, so the edit holds values within range. A stored value that
  // was out of range is corrected here and therefore comes back as an edit even when nothing was
  // clicked.
  hold_layer_option_ranges(v);
  // Combined and not assigned, because apply_environment_change may already have set the flag.
  r.layers_changed = r.layers_changed || changed;
  out.edit = layer_options_edit_between(view.values, working);
  return out;
}

std::string mosaic_status_text(bool at_newest, const std::vector<std::string>& sites,
                               std::chrono::sys_time<std::chrono::nanoseconds> oldest,
                               std::chrono::sys_time<std::chrono::nanoseconds> now) {
  // Tested before the site list, since the composite is hidden away from the newest scan whether
  // or not sites have contributed.
  if (!at_newest) return "Live only \u2014 the composite is hidden while you're scrubbing the archive.";
  if (sites.empty()) return "building\u2026";
  std::string joined;
  for (const auto& s : sites) joined += (joined.empty() ? "" : ", ") + s;
  std::int64_t minutes = 0;
  // A time of zero stands for no known scan, and a scan stamped later than now would give a
  // negative age; both read as 0 minutes. Otherwise the age is cut to whole minutes, so 7 min 50 s
  // shows as 7.
  if (oldest.time_since_epoch().count() != 0 && now > oldest)
    minutes = std::chrono::duration_cast<std::chrono::minutes>(now - oldest).count();
  return fmt::format("{} \u2014 oldest scan {} min old", joined, minutes);
}

}  // namespace gustline
