#pragma once
// The command-line jobs that run without a window, as the dispatch calls them:
// values in call order; nothing on success, or the error the dispatch prints
// after the row's failure message. Each job builds and drops its own
// single-threaded runtime.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace gustline {

// What a mode, or a part of a job, whose subsystem is not part of this build answers.
inline constexpr std::string_view kNotInThisBuild = "not available in this build";

// The words a job takes for its field or product, from the job's own table
// and in its order: the option table checks them before any request.
std::span<const std::string_view> mrms_field_slugs();
std::span<const std::string_view> global_field_words();
std::span<const std::string_view> difference_field_words();
std::span<const std::string_view> contour_field_words();
std::span<const std::string_view> l3grid_kind_words();
std::span<const std::string_view> env_field_slugs();

// The `Member` word of every entry of a job's `Table`, gathered once.
template <const auto& Table, auto Member>
std::span<const std::string_view> words_of_table() {
  static const std::vector<std::string_view> words = [] {
    std::vector<std::string_view> out;
    for (const auto& entry : Table) out.push_back(entry.*Member);
    return out;
  }();
  return words;
}

// Jobs the program entry runs itself.
base::Status run_headless_overlay(const std::string& out);
base::Status run_headless_mrms(const std::string& out);
base::Status run_headless_field(const std::string& slug, const std::string& out);
base::Status run_glm_summary();
base::Status run_fronts_summary();

base::Status run_headless_alerts();
base::Status run_headless_archwarn(const std::string& time);
base::Status run_headless_aviation();
base::Status run_headless_chasepack(double lat, double lon, double radius_km, std::uint8_t max_zoom,
                                    const std::string& basemap);
base::Status run_headless_contours(const std::string& field);
base::Status run_headless_dualpol(const std::string& site, double freezing_km);
base::Status run_headless_gauges(const std::string& site);
base::Status run_headless_global(const std::string& model, const std::string& field, const std::string& out);
base::Status run_headless_indices(double lon, double lat);
base::Status run_headless_l3grid(const std::string& kind, const std::string& site, const std::string& out);
base::Status run_headless_lightning(const std::string& out);
base::Status run_headless_mosaic(const std::string& site);
base::Status run_headless_outlooks();
base::Status run_headless_reports(const std::optional<std::pair<std::string, std::string>>& period);
base::Status run_headless_rotation(const std::string& site);
base::Status run_headless_spotters(const std::string& site);
base::Status run_headless_tropical();
base::Status run_headless_verify(const std::string& office, const std::string& start, const std::string& end);
base::Status run_headless_xsection(const std::string& site, double start_lon, double start_lat,
                                   double end_lon, double end_lat, const std::string& out);

base::Status run_headless_3d(const std::string& site, const std::string& out, std::optional<float> threshold);
base::Status run_headless_afd(const std::string& site);
base::Status run_headless_cappi(const std::string& site, float altitude_km, const std::string& out);
base::Status run_headless_cells(const std::string& site);
base::Status run_headless_climatology(double lon, double lat);
base::Status run_headless_diff(const std::string& field, const std::string& out);
base::Status run_headless_env(const std::string& slug, const std::string& out);
base::Status run_headless_hrrr(std::uint8_t field, std::uint8_t hour, const std::string& out);
base::Status run_headless_live(const std::string& out, const std::string& site, std::uint8_t moment);
base::Status run_headless_metar(const std::string& site);
base::Status run_headless_multipane(const std::string& site);
base::Status run_headless_obs(const std::string& site);
base::Status run_headless_placefile(const std::string& placefile, const std::string& out);
base::Status run_headless_probsevere();
base::Status run_headless_rules(const std::string& site);
base::Status run_headless_tds(const std::string& site);
base::Status run_headless_vwp(const std::string& site);

}  // namespace gustline
