#pragma once
// A record for the fetch-start tests whose one seam records: every request
// the frame's starts hand over, with the ticket it was given (a test ends
// one to play a fetch that failed). Nothing is fetched.

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"

namespace gustline {

struct StartRecord {
  // Its pane at 0 N 0 E until a case takes a view of its own (`view`).
  TestRecord app{{.panes = {"KLOT"}, .view = {0.5, 0.5}}};
  std::vector<std::pair<LayerRequest, LayerTicket>> started;
  Instant t0 = Instant{} + std::chrono::hours(1000);
  base::UtcTime wall = base::UtcTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + std::chrono::hours(20)};

  StartRecord() {
    app.map_viewport_size = {800, 600};
    app.layer_task_hook = [this](LayerRequest r, LayerTicket t) { started.emplace_back(std::move(r), std::move(t)); };
  }
  Pane& pane() { return app.panes.at(app.active_pane); }
  // Centres the active pane on (lon, lat) with a view `width_deg` wide.
  void view(double lon, double lat, double width_deg) {
    Pane& p = pane();
    p.center_x = (lon + 180) / 360;
    const double phi = lat * std::numbers::pi / 180;
    p.center_y = 0.5 - std::log((1 + std::sin(phi)) / (1 - std::sin(phi))) / (4 * std::numbers::pi);
    p.zoom = std::log2(app.map_viewport_size[0] * 360.0 / (256.0 * width_deg));
  }
  void run(std::vector<LayerRequest> requests) { start_layer_requests({app, app, app}, std::move(requests)); }
  template <class R>
  std::vector<R> of_kind() const {
    std::vector<R> out;
    for (const auto& [r, t] : started)
      if (const auto* v = std::get_if<R>(&r)) out.push_back(*v);
    return out;
  }
  std::size_t take() { return std::exchange(started, {}).size(); }
};

}  // namespace gustline
