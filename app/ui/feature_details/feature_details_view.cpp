/*
 * Gathers what the popup needs for one frame from the UI and feed records, without changing
 * either. The card decides whether there is a view at all; its image key then finds the texture
 * and the failure text.
 */
#include "app/ui/feature_details/feature_details_view.hpp"

#include <algorithm>

#include "app/state/app_feeds.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

std::string detail_picture_line(const std::optional<std::string>& failure) {
  return failure ? "image unavailable: " + *failure : std::string("loading image…");
}

std::optional<FeatureDetailsView> feature_details_view(const AppUi& app, const AppFeeds& feeds) {
  if (!app.ui->feature_details->card) return std::nullopt;
  FeatureDetailsView view;
  view.detail = *app.ui->feature_details->card;
  // With no click recorded the popup is placed from the screen's origin.
  view.anchor = app.ui->popover_anchor.value_or(std::array{0.0f, 0.0f});
  if (const auto& key = view.detail.image_key) {
    const auto it = feeds.feeds.picture_textures.find(*key);
    // An entry may exist without a texture yet, so both the key and the pointer are tested.
    if (it != feeds.feeds.picture_textures.end() && it->second)
      view.picture = DetailPicture{it->second->handle.id(), static_cast<float>(it->second->width),
                                   static_cast<float>(it->second->height)};
    // Looked up apart from the texture, so a view can hold both; the body then shows the picture.
    if (const auto failed = feeds.feeds.picture_failures.find(*key);
        failed != feeds.feeds.picture_failures.end())
      view.failure = failed->second;
  }
  return view;
}

}  // namespace gustline
