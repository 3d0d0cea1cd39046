// --headless-global [MODEL] [FIELD] [OUT]: one field of the newest global
// model cycle, its summary and three samples, drawn over the world basemap.

#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/models/global.hpp"

namespace gustline {
namespace {

struct FieldWord {
  std::string_view word;
  dezova::GlobalField field;
  GridOverlayKind kind;
};
// A row ties the command-line word to the field that is fetched and the overlay kind that draws
// it; a mismatched pair would draw one field as another.
constexpr FieldWord kFieldWords[] = {
    {"mslp", dezova::GlobalField::Mslp, GridOverlayKind::GlobalMslp},
    {"gh500", dezova::GlobalField::Height500, GridOverlayKind::GlobalHeight500},
    {"t2m", dezova::GlobalField::Temp2m, GridOverlayKind::GlobalTemp2m},
    {"wind10m", dezova::GlobalField::Wind10m, GridOverlayKind::GlobalWind10m},
    {"precip", dezova::GlobalField::Precip, GridOverlayKind::GlobalPrecip},
};

// An optional cell value as a debugger shows it: "Some(1013.5)", "Some(2.0)",
// "Some(1e-5)", "None".
std::string optional_value_text(std::optional<float> v) {
  if (!v) return "None";
  const float x = *v;
  std::string s;
  if (std::isnan(x)) {
    s = "NaN";
  } else if (std::isinf(x)) {
    s = x > 0 ? "inf" : "-inf";
  } else if (x != 0.0f && (std::abs(x) >= 1e16f || std::abs(x) < 1e-4f)) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string t(buf, end);
    // Shortest digits, exponent without sign padding: 1e-5, 1.5e16.
    const auto e = t.find('e');
    // to_chars writes a sign and at least two exponent digits: "1e-05" splits into "1" and "-05",
    // the sign is set aside, the padding zero dropped, and the result is "1e-5". Likewise
    // "1.5e+16" becomes "1.5e16".
    std::string mant = t.substr(0, e), exp = t.substr(e + 1);
    if (exp.starts_with('+')) exp.erase(0, 1);
    const bool neg = exp.starts_with('-');
    if (neg) exp.erase(0, 1);
    while (exp.size() > 1 && exp.front() == '0') exp.erase(0, 1);
    s = mant + "e" + (neg ? "-" : "") + exp;
  } else {
    s = base::plain_number(x);
    if (s.find('.') == std::string::npos) s += ".0";
  }
  return "Some(" + s + ")";
}

// Rounds halves away from zero and clamps at the 64-bit limits, because casting a double outside
// that range is undefined. NaN gives 0; an infinite quotient gives a limit, which nearest_cell
// then rejects as outside the grid.
std::int64_t nearest_index(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);
  if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// Row 0 lies on the north edge and column 0 on the west edge, with nx - 1 steps across. On a 361 x
// 181 grid from -180 to 180 and 90 to -90, lon -97, lat 38 gives column 83, row 52 and index 52 *
// 361 + 83 = 18855. A point less than half a step outside still takes the edge cell; farther out
// there is no value.
std::optional<float> nearest_cell(const dezova::ModelGrid& g, double lon, double lat) {
  if (g.nx < 2 || g.ny < 2) return std::nullopt;
  const auto col = nearest_index((lon - g.west) / ((g.east - g.west) / static_cast<double>(g.nx - 1)));
  const auto row = nearest_index((g.north - lat) / ((g.north - g.south) / static_cast<double>(g.ny - 1)));
  if (col < 0 || row < 0 || static_cast<std::uint64_t>(col) >= g.nx ||
      static_cast<std::uint64_t>(row) >= g.ny)
    return std::nullopt;
  return g.values[static_cast<std::size_t>(row) * g.nx + static_cast<std::size_t>(col)];
}

}  // namespace

std::span<const std::string_view> global_field_words() {
  return words_of_table<kFieldWords, &FieldWord::word>();
}

base::Status run_headless_global(const std::string& model_word, const std::string& field_word,
                                 const std::string& out) {
  // Both words are checked before the frame is built, so a mistyped one fails without any request.
  dezova::GlobalModel model;
  if (model_word == "ecmwf")
    model = dezova::GlobalModel::Ecmwf;
  else if (model_word == "gfs")
    model = dezova::GlobalModel::Gfs;
  else
    return base::fail(fmt::format("unknown global model '{}' (gfs|ecmwf)", model_word));
  const FieldWord* field = nullptr;
  for (const auto& f : kFieldWords)
    if (f.word == field_word) field = &f;
  if (!field) return base::fail(fmt::format("unknown global field '{}'", field_word));
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto f = dezova::fetch_global_model_field(frame.client(), 0, field->field, model);
    if (!f) return base::fail(f.error());
    const auto& g = f->grid;
    std::size_t finite = 0;
    // Negative zero is the neutral start of a float sum: added to negative zeros it keeps their
    // sign, where 0.0f would turn the result positive.
    float sum = -0.0f;
    for (const float v : g.values)
      if (std::isfinite(v)) sum += v, ++finite;
    // With no finite value the divisor is 1, not 0, so the summary and the samples still print
    // before the job fails below.
    const float mean = sum / static_cast<float>(finite == 0 ? 1 : finite);
    report("{} {}: {}x{} lon {}..{} lat {}..{} finite {} mean {} valid {}", dezova::global_model_name(model),
           field_word, g.nx, g.ny, base::fixed_number(g.west, 2), base::fixed_number(g.east, 2),
           base::fixed_number(g.south, 2), base::fixed_number(g.north, 2), finite,
           base::fixed_number(mean, 2), grid_time_text(g.valid_time));
    for (const auto& [lon, lat] : {std::pair{-97.0, 38.0}, std::pair{0.0, 51.5}, std::pair{140.0, -35.0}})
      report("  at {},{}: {}", base::fixed_number(lon, 0), base::fixed_number(lat, 0),
             optional_value_text(nearest_cell(g, lon, lat)));
    if (finite == 0) return base::fail("global field decoded to nothing");
    // Written as negated comparisons so that a NaN edge fails too. Half a degree of slack lets an
    // edge such as -180.25 pass, while a grid running from 0 to 359.75 is refused.
    if (!(g.west >= -180.5) || !(g.east <= 180.5))
      return base::fail(fmt::format("global grid was not wrapped into -180..180 ({}..{})",
                                    base::plain_number(g.west), base::plain_number(g.east)));
    return render_gridded_frame(build_field_lut(field->kind, field_grid_of(g)), out, 0.0, 20.0, 2.0);
  });
}

}  // namespace gustline
