#include "app/ui/feature_details/feature_details_view.hpp"

#include <algorithm>

#include "app/state/app_feeds.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

std::array<float, 2> detail_picture_size(float available, float width, float height) {
  if (!(width > 0) || !(height > 0)) return {0, 0};
  const float w = std::min(std::max(available, 0.0f), width);
  return {w, height * w / width};
}

std::string strip_label_ids(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#' && i + 1 < text.size() && text[i + 1] == '#') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string detail_picture_line(const std::optional<std::string>& failure) {
  return failure ? "image unavailable: " + *failure : std::string("loading image…");
}

std::optional<FeatureDetailsView> feature_details_view(const AppUi& app, const AppFeeds& feeds) {
  if (!app.ui->feature_details.card) return std::nullopt;
  FeatureDetailsView view;
  view.detail = *app.ui->feature_details.card;
  view.anchor = app.ui->popover_anchor.value_or(std::array{0.0f, 0.0f});
  if (const auto& key = view.detail.image_key) {
    const auto it = feeds.feeds.picture_textures.find(*key);
    if (it != feeds.feeds.picture_textures.end() && it->second)
      view.picture = DetailPicture{it->second->handle.id(), static_cast<float>(it->second->width),
                                   static_cast<float>(it->second->height)};
    if (const auto failed = feeds.feeds.picture_failures.find(*key);
        failed != feeds.feeds.picture_failures.end())
      view.failure = failed->second;
  }
  return view;
}

}  // namespace gustline
