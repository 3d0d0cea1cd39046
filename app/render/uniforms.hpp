#pragma once
// Uniform records shared byte for byte by the CPU writers and the shaders:
// 32-bit floats, tightly packed.

namespace gustline {

// A world point maps to clip space as (world - center) * scale.
struct Camera {
  float center_x = 0, center_y = 0;
  float scale_x = 1, scale_y = 1;
};
static_assert(sizeof(Camera) == 16);

struct Radar {
  float radar_lat = 0, radar_lon = 0;
  float first_gate_km = 0, gate_interval_km = 0;
  float az_bins = 0, gate_count = 0;
  float smoothing = 0;
  float srv = 0;
  float motion_e = 0, motion_n = 0;  // index units: value × 253 / span
  float tint = 0;
  float flag_nx = 0, flag_ny = 0;
  float flag_west = 0, flag_north = 0, flag_east = 0, flag_south = 0;
  float _pad0 = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(Radar) == 80);

struct Mrms {
  float lon_west = 0, lat_north = 0, lon_east = 0, lat_south = 0;
  float nx = 0, ny = 0;
  float opacity = 1;
  float _pad1 = 0, _pad2 = 0, _pad3 = 0, _pad4 = 0, _pad5 = 0;
};
static_assert(sizeof(Mrms) == 48);

}  // namespace gustline
