/*
 * Maps the page's state onto the view builder's inputs without copying the tracks: the spans and
 * the history pointer refer to storage held elsewhere, which must outlive them.
 */
#include "app/ui/climatology/climatology_view.hpp"

#include "app/ui/climatology/climatology_state.hpp"

namespace gustline {

TornadoClimatologyInputs climatology_inputs(const ClimatologyState& c) {
  TornadoClimatologyInputs in;
  // The state keeps longitude first; the swap puts latitude first for the header.
  if (c.point) in.point = std::pair{(*c.point)[1], (*c.point)[0]};
  in.tornadoes_loading = c.tracks.loading;
  in.tornado_error = c.tracks.error;
  in.tornadoes = c.selection;
  in.history = c.history ? &*c.history : nullptr;
  in.history_pending = c.history_reply != nullptr;
  return in;
}

ClimatologyView climatology_view(const ClimatologyState& c) {
  return {tornado_climatology_view(climatology_inputs(c)), c.selection};
}

}  // namespace gustline
