#pragma once
// What the CPU side hands the renderer for one gridded field or one radar sweep.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/render/uniforms.hpp"

namespace gustline {

// Four RGBA bytes per entry, entry i at byte 4i.
using Lut256 = std::array<std::uint8_t, 256 * 4>;

// A grid apart from its codes: all the renderer needs to show again a
// named grid whose codes it holds.
struct GridDescription {
  GridOverlayKind kind = GridOverlayKind::Mrms;
  Lut256 lut{};
  std::array<float, 4> quad{};  // west x, north y, east x, south y (Web-Mercator)
  Mrms mrms;
  std::uint32_t nx = 0, ny = 0;
  // Names this grid for as long as the program runs: the renderer keeps a
  // few layers by it, so a grid handed over again (a loop's derived field
  // stepping back onto a frame) is shown without a new texture, and the
  // pictures drawn with it stand. 0: not known, every hand-off is new.
  std::uint64_t id = 0;
};

struct GridUpload : GridDescription {
  std::vector<std::uint8_t> codes;  // nx × ny, row 0 at the north edge
};

struct RadarUpload {
  std::vector<std::uint8_t> codes;              // rows × gates, one row per azimuth bin
  std::array<std::uint8_t, 3 * 256 * 4> lut{};  // rows: user table, snow tint, mixed tint
  std::vector<std::uint8_t> precip_flags;       // flag_nx × flag_ny when the tint is on
  Radar radar;
  std::array<float, 4> quad{};  // west x, north y, east x, south y (Web-Mercator)
  std::uint32_t rows = 0, gates = 0;
  // A hash of everything above, which is all the layer's pixels depend on:
  // two uploads of one key draw the same picture. 0: not known, the layer
  // counts as new.
  std::uint64_t picture_key = 0;
  // An upload known by its key alone (a loop stepping back onto a frame it
  // built before): no codes, and how to build them should the renderer need
  // the layer, which it does only when no picture of that key shows the view.
  std::shared_ptr<const std::function<RadarUpload()>> deferred;
};

// The `picture_key` of an upload as it stands, never 0.
std::uint64_t radar_picture_key(const RadarUpload& up);
// The upload with its codes: a deferred one built, any other as it is.
RadarUpload built_radar_upload(const RadarUpload& up);

}  // namespace gustline
