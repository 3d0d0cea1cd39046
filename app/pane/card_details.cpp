/*
 * Turns a camera site or a surveyed damage point into the content of the details popup. The text
 * grows line by line and a missing optional part leaves its line out. A picture is given as a
 * cache key, not as an address.
 */
#include "app/pane/card_details.hpp"

#include <date/date.h>
#include <fmt/core.h>

#include <array>

namespace gustline {

// The result points into the site's own camera list, so it lasts no longer than that list.
const dezova::Webcam* webcam_card_view(const dezova::WebcamSite& camera) {
  for (const dezova::Webcam& view : camera.cameras)
    if (!view.out_of_order) return &view;
  return nullptr;
}

FeatureDetail webcam_card_detail(const dezova::WebcamSite& camera) {
  FeatureDetail d;
  if (!camera.region.empty()) d.text += fmt::format("{} ({})\n", camera.region, camera.icao);
  for (const dezova::Webcam& view : camera.cameras)
    d.text += fmt::format("{}  {}{}\n", view.name, view.direction, view.out_of_order ? "  (out of order)" : "");
  // The body ends in a line break by now when anything was written, so the leading one here leaves
  // an empty line before the credit.
  d.text += camera.link ? std::string("\nWebcams provided by ") + kWebcamDirectoryName : "\nFAA WeatherCams";
  d.title = fmt::format("{} webcam", camera.name);
  // Uses the same choice as webcam_card_view, so the key and the view reported for the picture
  // agree.
  if (const dezova::Webcam* view = webcam_card_view(camera)) d.image_key = fmt::format("cam:{}", view->id);
  if (camera.link) d.link = std::pair{std::string("View on ") + kWebcamDirectoryName, *camera.link};
  d.colour = {110, 180, 240, 255};
  return d;
}

FeatureDetail survey_card_detail(const dezova::DamagePoint& s) {
  FeatureDetail d;
  if (!s.damage_txt.empty()) d.text += s.damage_txt + "\n";
  if (!s.dod_txt.empty()) d.text += s.dod_txt + "\n";
  if (s.windspeed) d.text += fmt::format("Estimated wind: {} mph\n", *s.windspeed);
  // One count above zero prints both, as in "Deaths 0 · injuries 2".
  if (s.deaths >= 1 || s.injuries >= 1) d.text += fmt::format("Deaths {} · injuries {}\n", s.deaths, s.injuries);
  if (s.stormdate)
    d.text += "Storm: " + date::format("%Y-%m-%d %H:%M UTC", std::chrono::floor<std::chrono::minutes>(*s.stormdate)) +
              "\n";
  if (s.comments) d.text += "\n" + *s.comments + "\n";
  d.text += fmt::format("\nNWS {} survey (DAT)", s.office);
  d.title = fmt::format("{} damage", s.efscale.empty() ? std::string("Surveyed") : s.efscale);
  static constexpr std::array<std::array<std::uint8_t, 3>, 6> kRated{
      {{120, 200, 120}, {240, 220, 80}, {245, 165, 50}, {240, 100, 50}, {225, 45, 45}, {200, 60, 200}}};
  const auto rating = dezova::parse_ef_rating(s.efscale);
  // The rating number is the index into the table, 0 to 5; the size check sends a higher number to
  // grey instead of reading past the end.
  const std::array<std::uint8_t, 3> c = rating && *rating < kRated.size() ? kRated[*rating]
                                                                          : std::array<std::uint8_t, 3>{160, 160, 165};
  d.colour = {c[0], c[1], c[2], 255};
  if (s.image) d.image_key = "dat:" + *s.image;
  return d;
}

}  // namespace gustline
