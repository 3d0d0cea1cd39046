/*
 * Draws the sounding window: index cards, a skew-T and a hodograph for a model profile, an
 * observed one or both. The flow starts by deciding which profile leads, then draws either the
 * model layout with an optional observed overlay or the observed profile alone, or a status line
 * when there is no profile. Geometry is computed by plain functions that return screen points and
 * need no ImGui context; the drawing helpers then stroke those points. Clicks on the hour stepper,
 * checkbox and export buttons are returned to the caller, and the view stays unchanged.
 */
#include "app/ui/point_windows/sounding_window.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/pane/overlays/display_units.hpp"
#include "app/pane/time_labels.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/widgets/value_widgets.hpp"

namespace gustline {
namespace {

// Converts the profile's wind components to knots, the scale on which the hodograph's rings are
// spaced.
constexpr double kSoundingKtPerMs = 1.943844;
constexpr std::string_view kSoundingDash = "—";
constexpr std::array<double, 6> kSoundingIsobars{1000, 850, 700, 500, 300, 200};

std::string sounding_whole(double v, std::string_view unit) { return sounding_value_text(v, 0, unit); }
std::string sounding_tenths(double v) { return sounding_value_text(v, 1); }
// A dash marks a quantity that doesn't exist for this profile, which a zero would misstate.
std::string sounding_whole_or_dash(const std::optional<double>& v, std::string_view unit) {
  return v ? sounding_whole(*v, unit) : std::string(kSoundingDash);
}

// Height on the logarithmic pressure axis: 0 at 1000 hPa, about 0.43 at 500 and 1 at 200.
// Pressures above 1000 come out negative and plot below the base line. The pressure must be
// positive, which sounding_level_usable ensures for the traces.
double sounding_skew_s(double p) { return (std::log(1000.0) - std::log(p)) / std::log(5.0); }

// The test for a positive value protects the logarithm whatever limit the caller passes; NaN and
// infinity fail the first test.
bool sounding_level_usable(const dezova::SoundingLevel& l, double lowest_pressure) {
  return std::isfinite(l.pressure_hpa) && l.pressure_hpa > 0 && l.pressure_hpa >= lowest_pressure;
}

void sounding_polyline(ImDrawList* list, const std::vector<SoundingPlotPoint>& points, ImU32 colour, float width,
                       bool dashed) {
  if (points.size() < 2) return;
  if (!dashed) {
    std::vector<ImVec2> v;
    for (const auto& p : points) v.emplace_back(p.x, p.y);
    list->AddPolyline(v.data(), static_cast<int>(v.size()), colour, 0, width);
    return;
  }
  // 5 on, 4 off, the pattern carried across the segments.
  float phase = 0;
  // The phase is the distance into the 9-pixel pattern at the segment's start. After a first
  // segment of 7 pixels, drawn from 0 to 5, it is 7, so the next segment opens with the remaining
  // 2 pixels of gap. Restarting at each point would turn closely spaced points into a solid line.
  for (std::size_t i = 1; i < points.size(); ++i) {
    const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
    const float len = std::sqrt(dx * dx + dy * dy);
    float at = 0;
    while (len > 0 && at < len) {
      const float in_cycle = std::fmod(phase + at, 9.0f);
      // Steps to the next change between dash and gap, cut at the segment's end.
      const float step = in_cycle < 5 ? 5 - in_cycle : 9 - in_cycle;
      const float end = std::min(len, at + step);
      if (in_cycle < 5)
        list->AddLine({points[i - 1].x + dx * at / len, points[i - 1].y + dy * at / len},
                      {points[i - 1].x + dx * end / len, points[i - 1].y + dy * end / len}, colour, width);
      at = end;
    }
    phase = std::fmod(phase + len, 9.0f);
  }
}

ImU32 sounding_grid_colour() {
  const ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_Separator);
  // Dims the theme's separator colour, alpha included, so the grid stays behind the traces in
  // light and dark themes.
  return ImGui::ColorConvertFloat4ToU32({c.x * 0.6f, c.y * 0.6f, c.z * 0.6f, c.w * 0.6f});
}

// The plot's ground, recorded under its title so a reader of the drawn
// items finds where the plot stands.
SoundingPlotRect sounding_plot_box(float w, float h, const char* title) {
  // The position is read before Dummy, which reserves the space in the layout and moves the cursor
  // on. The draw list calls take no layout space themselves.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({w, h});
  note_last_item(title);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(at, {at.x + w, at.y + h}, ImGui::GetColorU32(ImGuiCol_FrameBg), 4);
  return {at.x, at.y, at.x + w, at.y + h};
}

void sounding_title(ImDrawList* list, const SoundingPlotRect& r, const char* title) {
  // Measured at size 11, the size it is drawn at, or the centring would be off.
  const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(11, 1e9f, 0, title);
  list->AddText(ImGui::GetFont(), 11, {(r.min_x + r.max_x) * 0.5f - size.x * 0.5f, r.min_y + 10},
                ImGui::GetColorU32(ImGuiCol_TextDisabled), title);
}

// The fraction sets the alpha: 0.85 gives 217 of 255.
ImU32 sounding_faded(std::uint8_t r, std::uint8_t g, std::uint8_t b, float f) {
  return IM_COL32(r, g, b, static_cast<int>(std::lround(255 * f)));
}

// The model argument is whichever profile leads, and is drawn solid. The observed one may be null,
// which leaves its traces empty.
void draw_sounding_plots(const dezova::ModelSounding& model, const dezova::ModelSounding* observed) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImU32 grid = sounding_grid_colour();
  const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  // Side by side within the window's width: a scrollbar or a narrow drawer
  // narrows both rather than putting the hodograph's edge out of sight.
  const float room = ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x;
  // 540 is the sum of both full widths, 300 and 240. With 432 pixels of room the factor is 0.8 and
  // the plots are 240 and 192 wide. Below 270 it stays at one half, so the plots don't shrink
  // further. The height is not scaled.
  const float fit = std::clamp(room / 540.0f, 0.5f, 1.0f);
  {
    const SoundingPlotRect r = sounding_plot_box(300 * fit, 380, kSkewTTitle);
    // Cold, warm or windy profiles can run past the plot's edges, so drawing is clipped to it. The
    // last argument intersects this with the window's own clipping, which keeps scrolled plots
    // inside the window.
    list->PushClipRect({r.min_x, r.min_y}, {r.max_x, r.max_y}, true);
    const SkewTPlot plot = skew_t_plot(model, observed, r);
    for (const auto& iso : plot.isobars) {
      list->AddLine({r.min_x, iso.y}, {r.max_x, iso.y}, grid, 1);
      list->AddText(ImGui::GetFont(), 9, {r.min_x + 3, iso.y - 5}, weak, iso.label.c_str());
    }
    // Observed traces come first so that the solid lines lie over them where the two meet.
    sounding_polyline(list, plot.observed_dew_point, sounding_faded(120, 230, 120, 0.85f), 2, true);
    sounding_polyline(list, plot.observed_temperature, sounding_faded(240, 90, 90, 0.85f), 2, true);
    sounding_polyline(list, plot.dew_point, IM_COL32(120, 230, 120, 255), 2, false);
    sounding_polyline(list, plot.temperature, IM_COL32(240, 90, 90, 255), 2, false);
    // The fill has an alpha of just 34, so the traces beneath it remain readable.
    for (const auto& q : plot.buoyancy)
      list->AddQuadFilled({q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y}, {q[3].x, q[3].y},
                          IM_COL32(240, 90, 90, 34));
    sounding_polyline(list, plot.parcel, IM_COL32(250, 200, 120, 255), 1.2f, false);
    sounding_title(list, r, kSkewTTitle);
    list->PopClipRect();
  }
  ImGui::SameLine();
  {
    const SoundingPlotRect r = sounding_plot_box(240 * fit, 380, kHodographTitle);
    list->PushClipRect({r.min_x, r.min_y}, {r.max_x, r.max_y}, true);
    const HodographPlot plot = hodograph_plot(model, observed, r);
    const ImVec2 c{plot.centre.x, plot.centre.y};
    // Rings at 20, 40, 60 and 80 kt; the outermost equals the plot's radius, matching the scale in
    // hodograph_plot.
    for (int k = 20; k <= 80; k += 20) list->AddCircle(c, static_cast<float>(k) * plot.radius / 80, grid, 0, 1);
    list->AddLine({c.x - plot.radius, c.y}, {c.x + plot.radius, c.y}, grid, 1);
    list->AddLine({c.x, c.y - plot.radius}, {c.x, c.y + plot.radius}, grid, 1);
    sounding_polyline(list, plot.observed, sounding_faded(120, 180, 255, 0.7f), 2, true);
    sounding_polyline(list, plot.model, IM_COL32(120, 180, 255, 255), 2, false);
    if (plot.first_level) list->AddCircleFilled({plot.first_level->x, plot.first_level->y}, 3, IM_COL32_WHITE);
    sounding_title(list, r, kHodographTitle);
    list->PopClipRect();
  }
}

}  // namespace

// The precision is passed as an argument of the format. An empty unit adds no trailing space: 850
// with "J/kg" gives "850 J/kg", without a unit "850".
std::string sounding_value_text(double value, int decimals, std::string_view unit) {
  std::string text = fmt::format("{:.{}f}", value, decimals);
  if (!unit.empty()) text += fmt::format(" {}", unit);
  return text;
}

// Without the fixed-layer indices the panel has no rows and no note, which the card drawing takes
// as nothing to show.
SoundingIndexPanel sounding_index_panel(const dezova::ModelSounding& s) {
  SoundingIndexPanel out;
  const auto fixed = dezova::compute_sounding_indices(s.levels);
  if (!fixed) return out;
  // Lifted from the first level. The result can be missing, and so can single values in it; both
  // cases end as a dash in the CIN, LFC and EL rows.
  const auto parcel = dezova::lift_parcel(s.levels, 0);
  auto& rows = out.rows;
  rows.push_back({"SBCAPE", sounding_whole(fixed->sbcape_jkg, "J/kg")});
  rows.push_back({"SBCIN", sounding_whole_or_dash(parcel ? parcel->cin_jkg : std::nullopt, "J/kg")});
  rows.push_back({"LCL", sounding_whole(fixed->lcl_m, "m")});
  rows.push_back({"LFC", sounding_whole_or_dash(parcel ? parcel->lfc_m : std::nullopt, "m")});
  rows.push_back({"EL", sounding_whole_or_dash(parcel ? parcel->el_m : std::nullopt, "m")});
  rows.push_back({"SRH 0\u20131", sounding_whole(fixed->srh_0_1_m2s2, "")});
  rows.push_back({"SRH 0\u20133", sounding_whole(fixed->srh_0_3_m2s2, "")});
  rows.push_back({"SCP", sounding_tenths(fixed->scp)});
  rows.push_back({"STP", sounding_tenths(fixed->stp)});
  rows.push_back({"EHI 0\u20131", sounding_tenths(fixed->ehi_0_1)});
  // Profiles without an effective layer omit these three rows instead of filling them with dashes,
  // and the note below says why.
  if (const auto eff = dezova::compute_effective_indices(s)) {
    out.effective = true;
    rows.push_back({"ESRH", sounding_whole(eff->esrh_m2s2, "")});
    rows.push_back({"EBWD", sounding_whole_or_dash(eff->ebwd_kt, "")});
    rows.push_back({"STP (eff)", eff->stp_effective ? sounding_tenths(*eff->stp_effective) : std::string(kSoundingDash)});
  }
  out.note = out.effective
                 ? "Fixed- and effective-layer forms from 10 mandatory levels \u2014 coarser than SPC mesoanalysis."
                 : "Fixed-layer forms from 10 mandatory levels \u2014 no effective inflow layer in this column.";
  return out;
}

std::size_t sounding_cards_per_line(float width) {
  const float q = width / 132.0f;
  // Returns at least 1, since the caller takes a remainder by it. The negated test also catches
  // NaN before the cast. A width of 400 gives 3.03, so three cards.
  if (!(q >= 1)) return 1;
  return static_cast<std::size_t>(q);
}

std::optional<std::string> sounding_shear_label(const dezova::ModelSounding& s, VelocityUnit units) {
  if (s.levels.empty()) return std::nullopt;
  // Takes the first level at 500 hPa or less as the top of the layer, so it relies on levels
  // running from the ground upward. A profile that ends lower has no label.
  const auto it = std::find_if(s.levels.begin(), s.levels.end(),
                               [](const dezova::SoundingLevel& l) { return l.pressure_hpa <= 500; });
  if (it == s.levels.end()) return std::nullopt;
  // The shear is the length of the vector difference, not the difference of speeds: components 5
  // and 0 below, 20 and 20 above, differ by 15 and 20, giving 25 m/s before the unit factor is
  // applied.
  const double du = it->u_ms - s.levels.front().u_ms, dv = it->v_ms - s.levels.front().v_ms;
  const ScreenUnit speed = screen_speed_unit(units);
  return fmt::format("0\u20136 km shear \u2248 {:.0f} {}", std::hypot(du, dv) * speed.per_base, speed.text);
}

// Computes positions inside the given rectangle and draws nothing. Levels with unusable values are
// left out, so a trace runs straight from the level before the gap to the one after.
SkewTPlot skew_t_plot(const dezova::ModelSounding& model, const dezova::ModelSounding* observed,
                      SoundingPlotRect r) {
  SkewTPlot out;
  const double w = r.max_x - r.min_x, h = r.max_y - r.min_y;
  // Screen y grows downward, so height is subtracted. 1000 hPa sits 26 pixels above the bottom and
  // 200 hPa 14 below the top; in a plot 380 high, 500 hPa lies about 146 pixels above the base
  // line.
  const auto y_of = [&](double p) { return static_cast<float>((r.max_y - 26) - sounding_skew_s(p) * (h - 40)); };
  const auto x_of = [&](double t, double p) {
    // At 1000 hPa, -40 to +40 °C spans the width less 44 pixels, starting 34 in to clear the
    // pressure labels. The last term is the skew: in a plot 300 wide, 0 °C lies at 162 from the
    // left edge at 1000 hPa and at 222 at 200 hPa.
    return static_cast<float>(r.min_x + 34 + (t + 40) / 80 * (w - 44) + 60 * sounding_skew_s(p));
  };
  for (const double p : kSoundingIsobars) out.isobars.push_back({y_of(p), fmt::format("{:.0f}", p)});
  // The member pointer lets one loop serve both temperature and dew point. The limit of 195 keeps
  // a level at the 200 hPa line and drops those well above it.
  const auto trace = [&](const dezova::ModelSounding& s, double dezova::SoundingLevel::*field) {
    std::vector<SoundingPlotPoint> points;
    for (const auto& l : s.levels) {
      const double v = l.*field;
      if (!sounding_level_usable(l, 195) || !std::isfinite(v)) continue;
      points.push_back({x_of(v, l.pressure_hpa), y_of(l.pressure_hpa)});
    }
    return points;
  };
  if (observed) {
    out.observed_dew_point = trace(*observed, &dezova::SoundingLevel::dewpt_c);
    out.observed_temperature = trace(*observed, &dezova::SoundingLevel::temp_c);
  }
  out.dew_point = trace(model, &dezova::SoundingLevel::dewpt_c);
  out.temperature = trace(model, &dezova::SoundingLevel::temp_c);
  if (const auto parcel = dezova::lift_parcel(model.levels, 0)) {
    // The parcel and the environment side by side at the same levels, so a
    // layer is shaded only between points of one level pair.
    std::vector<SoundingPlotPoint> environment;
    // The two lists are paired by index, so the loop stops at the shorter one.
    const std::size_t n = std::min(parcel->parcel_temp_c.size(), model.levels.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto& l = model.levels[i];
      const double tp = parcel->parcel_temp_c[i];
      // A level is added to both lists or to neither; the shading below depends on equal indices
      // meaning the same level.
      if (!sounding_level_usable(l, 195) || !std::isfinite(tp) || !std::isfinite(l.temp_c)) continue;
      out.parcel.push_back({x_of(tp, l.pressure_hpa), y_of(l.pressure_hpa)});
      environment.push_back({x_of(l.temp_c, l.pressure_hpa), y_of(l.pressure_hpa)});
    }
    // At one pressure, further right means warmer. A layer is shaded when the parcel is warmer at
    // its bottom and at its top, so a layer in which the two curves cross stays unshaded.
    for (std::size_t i = 1; i < out.parcel.size(); ++i)
      if (out.parcel[i - 1].x > environment[i - 1].x && out.parcel[i].x > environment[i].x)
        out.buoyancy.push_back({environment[i - 1], out.parcel[i - 1], out.parcel[i], environment[i]});
    // A lone point makes no line. Clearing it keeps an empty list as the one sign that there is no
    // parcel trace.
    if (out.parcel.size() < 2) out.parcel.clear();
  }
  return out;
}

// Places the wind of each accepted level as a point around the centre, in level order, so the
// joined points show how the wind turns with height.
HodographPlot hodograph_plot(const dezova::ModelSounding& model, const dezova::ModelSounding* observed,
                             SoundingPlotRect r) {
  HodographPlot out;
  const float w = r.max_x - r.min_x, h = r.max_y - r.min_y;
  out.centre = {(r.min_x + r.max_x) * 0.5f, (r.min_y + r.max_y) * 0.5f};
  // The shorter side decides, less a margin of 20: a plot of 240 by 380 has a radius of 100.
  out.radius = std::min(w, h) / 2 - 20;
  const auto at = [&](const dezova::SoundingLevel& l) {
    // Pixels per m/s, with 80 kt at the radius. With a radius of 100, a component of 20 m/s is
    // 38.9 kt and lands about 49 pixels out. The northward part is subtracted because screen y
    // grows downward.
    const double k = kSoundingKtPerMs / 80 * out.radius;
    return SoundingPlotPoint{static_cast<float>(out.centre.x + l.u_ms * k),
                             static_cast<float>(out.centre.y - l.v_ms * k)};
  };
  const auto finite_wind = [](const dezova::SoundingLevel& l) { return std::isfinite(l.u_ms) && std::isfinite(l.v_ms); };
  if (observed)
    for (const auto& l : observed->levels)
      if (sounding_level_usable(l, 250) && finite_wind(l)) out.observed.push_back(at(l));
  // Model levels need just a finite wind; observed levels must also lie at 250 hPa or more.
  for (const auto& l : model.levels)
    if (finite_wind(l)) out.model.push_back(at(l));
  if (!model.levels.empty() && finite_wind(model.levels.front())) out.first_level = at(model.levels.front());
  // Lists too short for a line are emptied, but the first level's dot stays, so a profile with one
  // wind still shows something.
  if (out.model.size() < 2) out.model.clear();
  if (out.observed.size() < 2) out.observed.clear();
  return out;
}

// Settles the precedence in one place. A fetch in progress or a failure hides a model profile even
// if one is still held, and the observed profile then leads. With neither, the lead stays null and
// the status texts are left to be shown. The lead points into the view's data.
SoundingShown sounding_shown(const PointSoundingView& v) {
  SoundingShown out;
  out.model_fetching = v.sounding_fetching;
  const dezova::ModelSounding* model = v.sounding_fetching || v.sounding_error ? nullptr : v.sounding;
  if (!v.sounding_fetching && v.sounding_error) out.model_line = "Sounding unavailable: " + *v.sounding_error;
  // An observed failure is reported when there is no observed profile; one still held is shown
  // without it.
  if (!v.observed_sounding && v.observed_sounding_error)
    out.observed_line = "Observed sounding: " + *v.observed_sounding_error;
  if (model) {
    out.lead = model;
  } else if (v.observed_sounding) {
    // The balloon's profile is drawn on its own, the model's failure beside it.
    out.lead = v.observed_sounding;
    out.lead_observed = true;
    // The text is rebuilt to name the model, since it now stands beside an observed profile.
    // model_line is set just when sounding_error is, so the pointer is valid here.
    if (out.model_line) out.model_line = "HRRR sounding unavailable: " + *v.sounding_error;
  }
  return out;
}

namespace {

void sounding_error_line(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 120, 120, 255));
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  note_last_item(text);
}

void sounding_weak_line(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ui_wrapped_label(text);
  ImGui::PopStyleColor();
}

void sounding_index_cards(const dezova::ModelSounding& s) {
  const SoundingIndexPanel panel = sounding_index_panel(s);
  if (panel.rows.empty()) return;
  // Measured before the first card, while the cursor is still at the start of the line.
  const std::size_t per_line = sounding_cards_per_line(ImGui::GetContentRegionAvail().x);
  for (std::size_t i = 0; i < panel.rows.size(); ++i) {
    // Cards whose index is a multiple of the count start a new line: with three per line, 0, 3, 6
    // and so on.
    if (i % per_line != 0) ImGui::SameLine();
    ui_card_frame(panel.rows[i].caption, panel.rows[i].value);
  }
  sounding_weak_line(panel.note);
}

// Reads the observed profile's time, so callers must know that there is one.
std::string observed_caption(const PointSoundingView& v) {
  return fmt::format("{} · {}", v.observed_station,
                     format_local_time_label(std::chrono::floor<std::chrono::seconds>(v.observed_sounding->run_time),
                                             v.display_zone));
}

// The model profile's state while it is not drawn: on its way, or why it
// failed; false when there is neither to say.
bool draw_model_status(const SoundingShown& shown) {
  if (shown.model_fetching) {
    ui_spinner();
    ImGui::SameLine();
    ui_weak_label("fetching HRRR profile…");
    return true;
  }
  if (!shown.model_line) return false;
  sounding_error_line(*shown.model_line);
  return true;
}

// The observed sounding alone, with its own indices: the model's profile
// failed or has not come, and what the balloon measured is still the best
// there is.
PointSoundingOutcome draw_observed_only(const PointSoundingView& v, const SoundingShown& shown) {
  PointSoundingOutcome out;
  (void)draw_model_status(shown);
  // This path is taken when the observed profile leads, so the pointer is set.
  const dezova::ModelSounding& s = *shown.lead;
  ui_label("Observed (RAOB)");
  ImGui::SameLine();
  ui_weak_label(observed_caption(v));
  out.csv = show_csv_export_buttons(kSoundingCsv, [&] { return dezova::format_sounding_csv(s); });
  sounding_index_cards(s);
  ImGui::Separator();
  // Passed as the leading profile with no overlay, so the balloon's data gets solid lines and a
  // parcel trace instead of dashes.
  draw_sounding_plots(s, nullptr);
  return out;
}

}  // namespace

// Takes one of three paths: status texts without a profile, the observed layout when that profile
// leads, otherwise the model layout with its hour stepper. The outcome is filled just by the
// controls that were drawn.
PointSoundingOutcome draw_point_sounding_body(const PointSoundingView& v) {
  PointSoundingOutcome out;
  const SoundingShown shown = sounding_shown(v);
  if (!shown.lead) {
    // The hint on how to pick a point appears when the model is neither loading nor failed,
    // meaning nothing has been asked for yet. The observed failure below is tied to the same
    // condition.
    if (!draw_model_status(shown))
      ui_weak_label("Press Ctrl+K, pick \"Tool: Sounding\", then click a point on the map.");
    if (shown.observed_line && (shown.model_fetching || shown.model_line)) sounding_weak_line(*shown.observed_line);
    return out;
  }
  if (shown.lead_observed) return draw_observed_only(v, shown);
  // A lead that is not the observed profile is the view's model sounding, so this is not null.
  const dezova::ModelSounding& s = *v.sounding;
  // Header row: its parts fold onto the next line where the window is narrow.
  ui_label(fmt::format("{:.2f}, {:.2f}", s.lat, s.lon));
  const std::string hour = fmt::format("f{:02}", v.sounding_forecast_hour);
  const ImGuiStyle& style = ImGui::GetStyle();
  // The stepper (◀ f03 ▶) stays together.
  ui_same_line_if_fits(ui_button_width("\u25C0") + ui_text_width(hour) + ui_button_width("\u25B6") +
                       2 * style.ItemSpacing.x);
  ImGui::BeginDisabled(v.sounding_forecast_hour == 0);
  // Hours are unsigned, so stepping down from 0 would wrap to 255; the test guards that besides
  // the disabled button.
  if (ui_button("\u25C0") && v.sounding_forecast_hour > 0)
    out.forecast_hour = static_cast<std::uint8_t>(v.sounding_forecast_hour - 1);
  ImGui::EndDisabled();
  ImGui::SameLine();
  ui_label(hour);
  ImGui::SameLine();
  ImGui::BeginDisabled(v.sounding_forecast_hour >= 48);
  // The stepper ends at 48, and the outcome carries the hour wanted; the label keeps the view's
  // value for this frame.
  if (ui_button("\u25B6") && v.sounding_forecast_hour < 48)
    out.forecast_hour = static_cast<std::uint8_t>(v.sounding_forecast_hour + 1);
  ImGui::EndDisabled();
  const auto run = std::chrono::floor<std::chrono::seconds>(s.run_time);
  // Uses the hour stored with the loaded profile, not the stepper's: a 12:00 run at hour 6 is
  // valid at 18:00.
  const std::string valid =
      fmt::format("valid {}", format_local_time_label(run + std::chrono::hours(s.forecast_hour), v.display_zone));
  ui_same_line_if_fits(ui_text_width(valid));
  ui_weak_label(valid);
  const std::string run_text = fmt::format("run {}", format_local_time_label(run, v.display_zone));
  ui_same_line_if_fits(ui_text_width(run_text));
  ui_weak_label(run_text);
  if (const auto shear = sounding_shear_label(s, v.units)) {
    ui_same_line_if_fits(ui_text_width(*shear));
    ui_label(*shear);
  }
  out.csv = show_csv_export_buttons(kSoundingCsv, [&] { return dezova::format_sounding_csv(s); });
  sounding_index_cards(s);
  // Observed sounding row.
  bool show = v.show_observed_sounding;
  if (v.observed_sounding) {
    // The checkbox writes the local copy, so the plots below follow the click in this same frame,
    // while the outcome tells the caller to store it.
    if (ui_checkbox("Observed (RAOB)", &show)) out.show_observed = show;
    ImGui::SameLine();
    ui_weak_label(observed_caption(v));
  } else if (shown.observed_line) {
    sounding_weak_line(*shown.observed_line);
  } else {
    ui_weak_label("Observed sounding: fetching…");
  }
  ImGui::Separator();
  // The overlay needs both a loaded observed profile and the tick; otherwise the model is drawn
  // alone.
  draw_sounding_plots(s, v.observed_sounding && show ? v.observed_sounding : nullptr);
  return out;
}

}  // namespace gustline
