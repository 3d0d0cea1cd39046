/*
 * Turns the release check's status into the row the About page draws, with one visit per call and
 * no state kept.
 */
#include "app/ui/about/about_view.hpp"

#include <type_traits>
#include <variant>

namespace gustline {

AboutCheckRow about_check_row(const ReleaseStatus& status) {
  return std::visit(
      [](const auto& s) -> AboutCheckRow {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, release_status::UpToDate>) return {"You're on the latest release.", false, false, {}};
        if constexpr (std::is_same_v<S, release_status::Newer>)
          return {"Version " + s.tag + " is available", false, true, s.tag};
        if constexpr (std::is_same_v<S, release_status::NoRelease>)
          return {"No published release to compare against.", false, false, {}};
        if constexpr (std::is_same_v<S, release_status::Failed>) return {"Couldn't check for updates.", false, false, {}};
        // Reached by a status that matched none of the types above, so a further alternative would
        // show as checking, spinner included.
        return {"Checking for updates\u2026", true, false, {}};
      },
      status);
}

}  // namespace gustline
