#pragma once
// The details popup of a clicked map feature as a unit of the list
// (app/ui/units): the parts of the record it reads and writes, and its rows.

#include "app/ui/feature_details/feature_details_apply.hpp"
#include "app/ui/feature_details/feature_details_body.hpp"
#include "app/ui/feature_details/feature_details_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct FeatureDetailsUnit {
  static constexpr UnitRowNames rows{{},
                                     "feature details",
                                     "feature details outcome",
                                     DrawPlace::after_offline_pack,
                                     ApplyPlace::after_guides};

  using Parts = UnitParts<AppUi, const AppFeeds>;

  static std::optional<FeatureDetailsOutcome> draw(Parts& p) {
    const auto view = feature_details_view(p.ui, p.feeds);
    if (!view) return std::nullopt;
    return show_feature_details(view->detail, view->picture, view->anchor, view->failure);
  }
  static void apply(Parts& p, const FeatureDetailsOutcome& outcome, const UnitFrame& frame) {
    apply_feature_details_outcome(p.ui, outcome, *frame.host);
  }
};

}  // namespace gustline
