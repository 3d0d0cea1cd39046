#pragma once
// The texts of the map's camera and damage-survey cards, shown in the
// details popup: body, title, picture key, link and accent.

#include <optional>
#include <string>

#include "app/pane/feature_detail.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/reports/damage_surveys.hpp"

namespace gustline {

// The site name of the directory that supplies the cameras' provider pages.
inline constexpr const char* kWebcamDirectoryName = "the webcam directory";

// The picture key is the first view in order ("cam:<id>"), none when every
// view is out of order.
FeatureDetail webcam_card_detail(const dezova::WebcamSite& camera);
// The view that picture is of, when there is one.
const dezova::Webcam* webcam_card_view(const dezova::WebcamSite& camera);

// Rated by its EF number (grey without one); the photo as "dat:<reference>".
FeatureDetail survey_card_detail(const dezova::DamagePoint& survey);

}  // namespace gustline
