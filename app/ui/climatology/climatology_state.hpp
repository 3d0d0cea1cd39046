#pragma once
// The "Tornado climatology" page's own state: the track set (loaded once), a
// clicked point waiting for it, the point of the selection and its tracks
// strongest first, and the county's warning history with the fetch under
// way. The replies fill them while the page is shut too.

#include <memory>
#include <optional>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"
#include "app/tasks/point_tasks.hpp"

namespace gustline {

struct ClimatologyState {
  bool open = false;
  TornadoDatabaseState tracks;
  std::optional<LonLat> pending_point;
  std::optional<LonLat> point;
  std::vector<dezova::TornadoTrack> selection;
  std::optional<dezova::WarningHistory> history;
  std::shared_ptr<base::Channel<WarningHistoryReply>> history_reply;
};

// The open flag of `WindowKind::Climatology` (none for another kind): every
// way that opens a window by its kind sets it.
inline bool* window_flag(ClimatologyState& s, WindowKind kind) {
  return kind == WindowKind::Climatology ? &s.open : nullptr;
}

}  // namespace gustline
