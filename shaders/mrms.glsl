// Gridded fields on a regular latitude/longitude grid, coloured per fragment
// through a 256-entry lookup table.

#ifdef VERTEX
layout(location = 0) in vec2 world;
out vec2 v_world;
void main() {
  gl_Position = world_to_clip(world);
  v_world = world;
}
#endif

#ifdef FRAGMENT
layout(std140) uniform Mrms {
  float lon_west;
  float lat_north;
  float lon_east;
  float lat_south;
  float nx;
  float ny;
  float opacity;
  float _pad1;
  float _pad2;
  float _pad3;
  float _pad4;
  float _pad5;
} mrms;

uniform usampler2D grid_tex;
uniform sampler2D lut_tex;

in vec2 v_world;
layout(location = 0) out vec4 out_color;

void main() {
  vec2 ll = world_to_lonlat(v_world);
  float fu = (ll.x - mrms.lon_west) / (mrms.lon_east - mrms.lon_west);
  float fv = (mrms.lat_north - ll.y) / (mrms.lat_north - mrms.lat_south);
  // Written so that NaN fails too.
  if (!(fu >= 0.0 && fu < 1.0 && fv >= 0.0 && fv < 1.0)) discard;
  ivec2 cell = ivec2(int(fu * mrms.nx), int(fv * mrms.ny));
  uint code = texelFetch(grid_tex, cell, 0).r;
  vec4 c = texelFetch(lut_tex, ivec2(int(code), 0), 0);
  if (c.a == 0.0) discard;
  out_color = vec4(c.rgb, c.a * mrms.opacity);
}
#endif
